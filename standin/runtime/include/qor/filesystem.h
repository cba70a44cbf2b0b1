// The runtime's folders, and paths as UTF-8 text.
#pragma once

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

}  // namespace filesystem
}  // namespace qor
