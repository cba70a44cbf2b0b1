/*
 * Converts between UTF-8 and UTF-16 and does small ASCII text work. Both conversions go character
 * by character: TakeCodePoint reads UTF-8 and AppendUtf8 writes it, and both rely on IsCharacter
 * to keep surrogates and too large values out. Trim, Split, SplitLines and WithoutByteOrderMark
 * return views into the caller's text, which must outlive them.
 */
#include "standin/support/strings.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace support {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
// One past the last surrogate, so the ranges are half open.
constexpr char32_t kSurrogatesEnd = 0xE000;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsCharacter(char32_t value) {
  return value <= kLastCodePoint && (value < kHighSurrogates || value >= kSurrogatesEnd);
}

// Takes one character off the front of a text that is not empty; at an invalid sequence, one byte.
char32_t TakeCodePoint(std::string_view& text) {
  const auto lead = static_cast<uint8_t>(text.front());
  // Only the lead is taken here; the bytes after it go once the whole sequence has proved valid.
  // At each early return they are therefore still there to be read as leads themselves.
  text.remove_prefix(1);
  // By the number of bytes that follow the lead: its mark, and the least value of that length.
  constexpr struct {
    uint8_t mask, mark;
    char32_t least;
  } kForms[] = {{0x80, 0x00, 0}, {0xE0, 0xC0, 0x80}, {0xF0, 0xE0, 0x800}, {0xF8, 0xF0, 0x10000}};

  size_t continuations = 0;
  // 0xE2 fails the first two forms and fits the third, so two bytes follow. A stray continuation
  // byte such as 0x80 fits none.
  while ((lead & kForms[continuations].mask) != kForms[continuations].mark) {
    if (++continuations == std::size(kForms)) return kReplacementCharacter;
  }
  if (text.size() < continuations) return kReplacementCharacter;
  // The lead's low bits start the value and each further byte adds six: E2 82 AC gives 2, then
  // 0x82, then 0x20AC.
  char32_t value = lead & ~kForms[continuations].mask;
  for (const char byte : text.substr(0, continuations)) {
    if ((byte & 0xC0) != 0x80) return kReplacementCharacter;
    value = value << 6 | (byte & 0x3F);
  }
  // Turns down overlong forms, such as C0 80 for 0, and encoded surrogates, such as ED A0 80 for
  // 0xD800.
  if (value < kForms[continuations].least || !IsCharacter(value)) return kReplacementCharacter;
  text.remove_prefix(continuations);
  return value;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string ToLower(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), Lower);
  return result;
}

std::string ToUpper(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), Upper);
  return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, Lower, Lower);
}

std::string_view Trim(std::string_view text, std::string_view characters) {
  const size_t first = text.find_first_not_of(characters);
  // A text made up wholly of these characters has no first one to keep; the early return keeps
  // npos out of the sum below.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const size_t end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines = Split(text, '\n');
  // Split gives at least one piece, so back() exists. "a\r\nb\n" splits into "a\r", "b" and "",
  // and ends as "a" and "b"; an empty text gives no lines.
  if (lines.back().empty()) lines.pop_back();
  for (std::string_view& line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return lines;
}

void AppendUtf8(std::string& text, char32_t code_point) {
  if (!IsCharacter(code_point)) code_point = kReplacementCharacter;
  const auto byte = [&text](char32_t value) { text += static_cast<char>(value); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | code_point >> 6);
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // U+20AC takes this form: E2 holds the top four bits, then 82 and AC six each.
    byte(0xE0 | code_point >> 12);
    byte(0x80 | (code_point >> 6 & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | code_point >> 18);
    byte(0x80 | (code_point >> 12 & 0x3F));
    byte(0x80 | (code_point >> 6 & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string converted;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t value = text[i];
    // A high surrogate counts only with a low one right after it. Alone, either half goes to
    // AppendUtf8 as it is and becomes U+FFFD.
    const bool starts_pair = value >= kHighSurrogates && value < kLowSurrogates &&
                             i + 1 < text.size() && text[i + 1] >= kLowSurrogates &&
                             text[i + 1] < kSurrogatesEnd;
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the ++i steps over the second half.
    if (starts_pair)
      value = 0x10000 + ((value - kHighSurrogates) << 10) + (text[++i] - kLowSurrogates);
    AppendUtf8(converted, value);
  }
  return converted;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string converted;
  while (!text.empty()) {
    const char32_t value = TakeCodePoint(text);
    if (value < kFirstSupplementary) {
      converted += static_cast<char16_t>(value);
    } else {
      // The reverse of the sum above: 0x1F600 less 0x10000 is 0xF600, whose upper bits give D83D
      // and lower ten DE00.
      converted += static_cast<char16_t>(kHighSurrogates + ((value - kFirstSupplementary) >> 10));
      converted += static_cast<char16_t>(kLowSurrogates + ((value - kFirstSupplementary) & 0x3FF));
    }
  }
  return converted;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Takes off one mark at the very front; a second one would stay.
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

}  // namespace support
