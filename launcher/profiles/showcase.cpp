#include "launcher/profiles/showcase.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "common/strings.h"

namespace launcher {
namespace {

// Reads a number the way the C library's scanf does: blanks before it, an optional "+", and "0x"
// before a hexadecimal one; it ends at the first character that is not a digit. A number too large
// for 32 bits reads as nothing.
std::optional<uint32_t> ScanNumber(std::string_view& text, int base) {
  text.remove_prefix(std::min(text.find_first_not_of(common::kWhiteSpace), text.size()));
  if (text.starts_with('+')) text.remove_prefix(1);
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[2]))) {
    text.remove_prefix(2);
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  text.remove_prefix(end - text.data());
  return static_cast<uint32_t>(value);
}

}  // namespace

// The entries are written "%08X:%u" and read as "%x:%u" reads them, so that entries written in
// lower case, or by hand, are read too. What follows the achievement's number is not looked at.
std::optional<ShowcaseKey> ShowcaseKey::Parse(std::string_view text) {
  const auto title = ScanNumber(text, 16);
  if (!title || !text.starts_with(':')) return std::nullopt;
  text.remove_prefix(1);
  const auto achievement = ScanNumber(text, 10);
  if (!achievement) return std::nullopt;
  return ShowcaseKey{*title, *achievement};
}

std::string ShowcaseKey::ToString() const {
  return fmt::format("{:08X}:{}", title_id, achievement_id);
}

}  // namespace launcher
