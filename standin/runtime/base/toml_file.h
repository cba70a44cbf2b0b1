// Reading the runtime's TOML files.
#pragma once

#include <toml++/toml.h>

#include <filesystem>
#include <optional>

namespace qor {

// A missing file is an empty table. Nothing, and a warning in the log, for a file that cannot be
// read or parsed.
std::optional<toml::table> ReadTomlFile(const std::filesystem::path& path);

}  // namespace qor
