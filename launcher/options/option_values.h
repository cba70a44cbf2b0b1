// The "key = value" lines of the configuration files. This is not a TOML parser: it skips what it
// does not understand, so that one bad line never costs the player the other settings.

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

class OptionValues {
 public:
  // Adds the keys of one file; a key read later replaces an earlier one. A key under "[section]" is
  // stored as "section_key".
  void Read(std::string_view file_text);

  bool Has(std::string_view key) const { return values_.contains(key); }

  // As written, without its enclosing quotes; empty when the key is absent.
  std::string_view Raw(std::string_view key) const;

  // With its escapes undone.
  std::string OptionString(std::string_view key) const;

  // These give `fallback` when the key is absent or its value does not begin with something of the
  // type that is finite and fits.
  bool OptionBool(std::string_view key, bool fallback) const;
  int OptionInt(std::string_view key, int fallback) const;
  int64_t OptionInt64(std::string_view key, int64_t fallback) const;
  double OptionDouble(std::string_view key, double fallback) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// The number, when all of `text` is one.
std::optional<double> ParseWholeDouble(std::string_view text);

// `text` as the inside of a TOML string, which OptionValues::OptionString gives back.
std::string EscapeOptionString(std::string_view text);

}  // namespace launcher
