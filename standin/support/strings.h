// The stand-ins' small text operations, on the standard library alone. Letter case means ASCII
// letters only, and nothing depends on the locale.
//
//   for (const std::string_view item : support::Split(list, ',')) Use(support::Trim(item));
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

inline constexpr std::string_view kWhiteSpace = " \t\r\n";

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

std::string_view Trim(std::string_view text, std::string_view characters = kWhiteSpace);

// Empty pieces are kept: "a,,b" gives three, and "" gives one.
std::vector<std::string_view> Split(std::string_view text, char separator);
// Lines end in LF or CR LF, which is left out; the last one need not.
std::vector<std::string_view> SplitLines(std::string_view text);

// The whole text must be a number that fits.
template <std::integral T>
std::optional<T> ParseInteger(std::string_view text, int base = 10) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// What is not a character is appended, or converted, as U+FFFD; a surrogate pair is one. UTF-8 is
// decoded strictly (no overlong forms, no surrogates), each byte that does not fit becoming U+FFFD.
void AppendUtf8(std::string& text, char32_t code_point);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace support
