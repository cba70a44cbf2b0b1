// halvorn.toml, the runtime configuration beside the executable. The program carries its default
// text (halvorn.toml of this folder).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace halvorn {

std::string_view DefaultRuntimeConfig();

// Writes the default text when the file is missing. Otherwise adds the settings that it lacks and
// migrates it, keeping the player's own lines. A file that cannot be read or replaced stays as it
// is.
void EnsureRuntimeConfig(const std::filesystem::path& path);

// Replaces the values that were an earlier build's defaults, with their comments. True when the
// text changed.
bool MigrateRuntimeConfig(std::string& text);

}  // namespace halvorn
