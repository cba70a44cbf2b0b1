// Where the player's data and the game's data are. `base` is the launcher's own folder, and
// `arguments` are the launcher's command-line arguments without the program's name.

#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "common/folders.h"

namespace launcher {

// Documents/halvorn, for what cannot be kept beside the launcher; empty when there is no Documents.
std::filesystem::path FallbackDataFolder();

// `base`/userdata, or the fallback folder when that cannot be written. Any thread may call it; the
// answer for one base never changes during a run.
std::filesystem::path ResolveUserDataFolder(const std::filesystem::path& base);

// `base`/assets, which is where the launcher installs the game.
std::filesystem::path GameDataInstallFolder(const std::filesystem::path& base);

// The install folder when it holds the game's executable, else empty; the game takes its files
// from the same place.
using common::FindGameDataRoot;

// The folder that --game_data_root names, whether or not it exists; else FindGameDataRoot.
std::filesystem::path GameDataRoot(const std::filesystem::path& base,
                                   std::span<const std::string> arguments);

bool GameDataPresent(const std::filesystem::path& base, std::span<const std::string> arguments);

}  // namespace launcher
