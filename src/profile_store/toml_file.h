#pragma once

// How the store's files are read and written. toml++ reads them. The writers build their text
// themselves, because other programs share the files and their layout is fixed to the byte.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include <toml++/toml.h>

#include "platform/paths.h"
#include "platform/result.h"

namespace profile_store {

// The error of a file that was read but is not TOML.
inline constexpr std::errc kNotToml = std::errc::bad_message;

platform::Result<toml::table> ReadTomlFile(const platform::Path& path);

// An integer, a float without a fraction, or a boolean as 0 or 1. `value` may be null.
std::optional<int64_t> TomlInteger(const toml::node* value);
int64_t IntegerOr(const toml::table& table, std::string_view key, int64_t fallback = 0);
std::string TextOr(const toml::table& table, std::string_view key, std::string_view fallback = {});

// A basic string with its quotes. Bytes that are not UTF-8 become U+FFFD, since one of them would
// make the whole file unreadable.
std::string TomlQuote(std::string_view text);

// Replaces the file whole or not at all, making its folder first.
[[nodiscard]] bool WriteFileAtomic(const platform::Path& path, std::span<const uint8_t> bytes);
[[nodiscard]] bool WriteFileAtomic(const platform::Path& path, std::string_view text);

// Makes the folders of `relative` below `folder`, which must be there: a profile's folder is made
// only with the profile. Made here, it would bring back a profile that another launcher deleted,
// as a ghost beside the one in the recycle bin.
[[nodiscard]] std::error_code CreateFoldersBelow(const platform::Path& folder,
                                                 const platform::Path& relative);
// WriteFileAtomic of `file` below a profile's folder, by the same rule.
[[nodiscard]] bool WriteProfileFile(const platform::Path& profile_folder,
                                    const platform::Path& file, std::string_view text);

}  // namespace profile_store
