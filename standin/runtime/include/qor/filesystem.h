// The runtime's folders, and paths as UTF-8 text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "qor/export.h"

namespace qor {

QOR_API std::filesystem::path to_path(std::string_view utf8);
QOR_API std::string path_to_utf8(const std::filesystem::path& path);

namespace filesystem {

QOR_API std::filesystem::path GetExecutablePath();
QOR_API std::filesystem::path GetExecutableFolder();
// Where applications keep the current user's data.
QOR_API std::filesystem::path GetUserFolder();
// `mode` as for std::fopen ("wb", "w", ...). Null when the file cannot be opened; the caller
// closes the stream with std::fclose.
QOR_API std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

}  // namespace filesystem
}  // namespace qor
