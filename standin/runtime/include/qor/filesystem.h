// The runtime's folders, and paths as UTF-8 text.
#pragma once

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

}  // namespace filesystem
}  // namespace qor
