// halvorn.toml, the runtime configuration beside the executable. The program carries its default
// text (halvorn.toml of this folder).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace halvorn {

std::string_view DefaultRuntimeConfig();

// Writes the default text when the file is missing. Otherwise adds the settings that it lacks and
// migrates it, keeping the player's own lines. A file that cannot be read or replaced stays as it
// is. Gives the error of a file that is there but cannot be read, which the caller tells once the
// log is set up.
[[nodiscard]] std::error_code EnsureRuntimeConfig(const std::filesystem::path& path);

// Replaces the values that were an earlier build's defaults, with their comments. True when the
// text changed.
bool MigrateRuntimeConfig(std::string& text);

}  // namespace halvorn
