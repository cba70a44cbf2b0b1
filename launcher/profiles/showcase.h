// The entries of a profile's showcase, "<title id in hexadecimal>:<achievement id>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

struct ShowcaseKey {
  uint32_t title_id = 0;
  uint32_t achievement_id = 0;

  static std::optional<ShowcaseKey> Parse(std::string_view text);
  std::string ToString() const;
  bool operator==(const ShowcaseKey&) const = default;
};

}  // namespace launcher
