// The runtime's folders, and paths as UTF-8 text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace qor {

std::filesystem::path to_path(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

namespace filesystem {

std::filesystem::path GetExecutablePath();
std::filesystem::path GetExecutableFolder();
// Where applications keep the current user's data.
std::filesystem::path GetUserFolder();
// `mode` as for std::fopen ("wb", "w", ...). Null when the file cannot be opened; the caller
// closes the stream with std::fclose.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

}  // namespace filesystem
}  // namespace qor
