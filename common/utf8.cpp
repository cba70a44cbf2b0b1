/*
 * Converts between UTF-8, UTF-16 and code points, with one table of sequence forms serving both
 * the decoder and the encoder. The loops that read UTF-8 advance through TakeCodePoint, which
 * shortens the view by at least one byte, so they end even on invalid input. AppendUtf8 goes the
 * other way and writes U+FFFD for what IsCharacter refuses. The functions share no changing state.
 */
#include "common/utf8.h"

#include <cstdint>

namespace common {
namespace {

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogatesEnd = 0xE000;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr int kBitsPerContinuation = 6;
constexpr int kBitsPerSurrogate = 10;

// Indexed by the number of continuation bytes.
struct Form {
  // A byte leads this form when its bits under the mask equal `lead`; its other bits begin the
  // value.
  uint8_t lead_mask;
  uint8_t lead;
  // The smallest value that needs this length; a smaller one decoded from it is overlong.
  char32_t least;
};
constexpr Form kForms[] = {
    {0x80, 0x00, 0}, {0xE0, 0xC0, 0x80}, {0xF0, 0xE0, 0x800}, {0xF8, 0xF0, kFirstSupplementary}};

bool IsCharacter(char32_t value) {
  return value <= kLastCodePoint && (value < kHighSurrogates || value >= kSurrogatesEnd);
}

}  // namespace

std::optional<char32_t> TakeCodePoint(std::string_view& text) {
  const auto lead = static_cast<uint8_t>(text.front());
  // Goes first, so that each failure below has taken exactly one byte.
  text.remove_prefix(1);

  size_t continuations = 0;
  while ((lead & kForms[continuations].lead_mask) != kForms[continuations].lead) {
    // A stray continuation byte such as 0x80 fits no form and ends here.
    if (++continuations == std::size(kForms)) return std::nullopt;
  }
  if (text.size() < continuations) return std::nullopt;

  const Form& form = kForms[continuations];
  char32_t value = lead & ~form.lead_mask;
  for (const char byte : text.substr(0, continuations)) {
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
    value = value << kBitsPerContinuation | (byte & 0x3F);
  }
  if (value < form.least || !IsCharacter(value)) return std::nullopt;
  text.remove_prefix(continuations);
  return value;
}

void AppendUtf8(std::string& text, char32_t code_point) {
  if (!IsCharacter(code_point)) code_point = kReplacementCharacter;
  // Counts down to the longest form whose `least` the value reaches; the 0 of the first form stops
  // it.
  size_t continuations = std::size(kForms) - 1;
  while (code_point < kForms[continuations].least) --continuations;

  int shift = static_cast<int>(continuations) * kBitsPerContinuation;
  text += static_cast<char>(kForms[continuations].lead | code_point >> shift);
  while ((shift -= kBitsPerContinuation) >= 0) {
    text += static_cast<char>(0x80 | (code_point >> shift & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    if (!TakeCodePoint(text)) return false;
  }
  return true;
}

std::string ToValidUtf8(std::string_view text) {
  std::string valid;
  while (!text.empty()) AppendUtf8(valid, TakeCodePoint(text).value_or(kReplacementCharacter));
  return valid;
}

size_t CountCodePoints(std::string_view text) {
  size_t count = 0;
  for (; !text.empty(); ++count) TakeCodePoint(text);
  return count;
}

std::string_view FirstCodePoints(std::string_view text, size_t count) {
  std::string_view rest = text;
  for (; count > 0 && !rest.empty(); --count) TakeCodePoint(rest);
  return text.substr(0, text.size() - rest.size());
}

std::string_view CutToBytes(std::string_view text, size_t max_bytes) {
  size_t kept = 0;
  for (std::string_view rest = text; !rest.empty();) {
    TakeCodePoint(rest);
    // An "a" and a three-byte character cut to 3 bytes keep only the "a", as both would take 4.
    if (text.size() - rest.size() > max_bytes) break;
    kept = text.size() - rest.size();
  }
  return text.substr(0, kept);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string converted;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t value = text[i];
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone surrogate is passed on as it is,
    // and AppendUtf8 makes it U+FFFD.
    const bool starts_pair = value >= kHighSurrogates && value < kLowSurrogates &&
                             i + 1 < text.size() && text[i + 1] >= kLowSurrogates &&
                             text[i + 1] < kSurrogatesEnd;
    if (starts_pair) {
      value = kFirstSupplementary + ((value - kHighSurrogates) << kBitsPerSurrogate) +
              (text[++i] - kLowSurrogates);
    }
    AppendUtf8(converted, value);
  }
  return converted;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string converted;
  while (!text.empty()) {
    const char32_t value = TakeCodePoint(text).value_or(kReplacementCharacter);
    if (value < kFirstSupplementary) {
      converted += static_cast<char16_t>(value);
    } else {
      // 0x1F600 leaves 0xF600, whose upper ten bits, 0x3D, and lower ten, 0x200, give D83D DE00.
      const char32_t offset = value - kFirstSupplementary;
      converted += static_cast<char16_t>(kHighSurrogates + (offset >> kBitsPerSurrogate));
      converted += static_cast<char16_t>(kLowSurrogates + offset % (1 << kBitsPerSurrogate));
    }
  }
  return converted;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

}  // namespace common
