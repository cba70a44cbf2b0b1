// The game's own rules for the folders that the command line does not name. `installation` is the
// executable's folder.
#pragma once

#include <filesystem>

namespace halvorn {

// The installation's assets folder, unless that lacks the game and the program runs from inside a
// source tree whose assets folder has it.
std::filesystem::path FindGameDataRoot(const std::filesystem::path& installation);

// Moves the user data, and with it the cache, into the installation when that can be written to.
void ResolveUserDataRoots(const std::filesystem::path& installation,
                          std::filesystem::path& user_data_root, std::filesystem::path& cache_root);

// Sets the flags profile_root and profile_name from the profile store's current profile.
void ResolveProfileRoot(const std::filesystem::path& user_data_root);

}  // namespace halvorn
