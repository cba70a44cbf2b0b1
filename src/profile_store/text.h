#pragma once

// The rules for the texts that a player types into a profile. Every launcher that shares the store
// counts the same way: a code point starts at each byte that is not a continuation byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace profile_store {

std::string TrimSpaces(std::string_view text);
size_t Utf8Length(std::string_view text);
// The first `count` code points.
std::string Utf8Prefix(std::string_view text, size_t count);

}  // namespace profile_store
