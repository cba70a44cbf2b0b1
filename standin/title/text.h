// The title's own text helpers: the few that its log lines and its rehearsal reports need.
//
//   Format("{} frames, {:.1f} s, address {:08X}", frames, seconds, address);
//
// Each {} takes the next argument as it stands: a whole number, a float or double at the fewest
// digits that read back as the same value, "true" or "false", or text. {:spec} takes it as
// [0][width][.precision][type], with type d, x, X or f.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "standin/support/strings.h"

namespace sample {

class FormatArgument {
 public:
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArgument(T value)
      : kind_(std::signed_integral<T> ? Kind::kSigned : Kind::kUnsigned),
        integer_(static_cast<uint64_t>(value)) {}
  FormatArgument(bool value) : kind_(Kind::kBool), integer_(value) {}
  FormatArgument(float value) : kind_(Kind::kFloat), real_(value) {}
  FormatArgument(double value) : kind_(Kind::kDouble), real_(value) {}
  FormatArgument(std::string_view value) : kind_(Kind::kText), text_(value) {}
  FormatArgument(const std::string& value) : kind_(Kind::kText), text_(value) {}
  FormatArgument(const char* value) : kind_(Kind::kText), text_(value) {}

  void AppendTo(std::string& out, std::string_view spec) const;

 private:
  enum class Kind { kSigned, kUnsigned, kBool, kFloat, kDouble, kText };

  Kind kind_;
  uint64_t integer_ = 0;
  double real_ = 0;
  std::string_view text_;
};

std::string FormatList(std::string_view pattern, std::initializer_list<FormatArgument> arguments);

template <typename... Args>
std::string Format(std::string_view pattern, const Args&... arguments) {
  return FormatList(pattern, {FormatArgument(arguments)...});
}

using support::Trim;

}  // namespace sample
