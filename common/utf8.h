#pragma once

// UTF-8, decoded strictly: no overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Takes one character off the front of a text that is not empty. At an invalid sequence it takes
// one byte and gives nothing.
std::optional<char32_t> TakeCodePoint(std::string_view& text);

// What is not a character is appended as U+FFFD.
void AppendUtf8(std::string& text, char32_t code_point);

bool IsValidUtf8(std::string_view text);
// Replaces each invalid byte by U+FFFD.
std::string ToValidUtf8(std::string_view text);

// These count an invalid byte as one character, and never cut inside a valid one.
size_t CountCodePoints(std::string_view text);
std::string_view FirstCodePoints(std::string_view text, size_t count);
std::string_view CutToBytes(std::string_view text, size_t max_bytes);

// What cannot be converted becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace common
