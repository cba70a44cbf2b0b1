/*
 * Counts and cuts UTF-8 by its lead bytes alone, without decoding or validating it.
 */
#include "src/profile_store/text.h"

#include <algorithm>

#include "common/strings.h"

namespace profile_store {
namespace {

bool StartsCodePoint(char byte) {
  // For the two bytes of é, C3 & C0 is C0, a start, while A9 & C0 is 80, a continuation.
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

std::string TrimSpaces(std::string_view text) {
  return std::string(common::Trim(text));
}

size_t Utf8Length(std::string_view text) {
  return std::ranges::count_if(text, StartsCodePoint);
}

std::string Utf8Prefix(std::string_view text, size_t count) {
  size_t started = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Cuts just before code point `count` + 1 starts, so no sequence is split: "aéb" with a count
    // of 2 stops at byte 3 and gives "aé".
    if (StartsCodePoint(text[i]) && ++started > count) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

}  // namespace profile_store
