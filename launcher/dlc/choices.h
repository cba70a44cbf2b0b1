// dlc_library.txt: the player's DLC folder, and where the player has departed from the defaults.
#pragma once

#include <set>
#include <string>

#include "platform/files.h"

namespace launcher {

// A key is a package's path below the folder, with backslashes.
struct DlcLibraryChoices {
  platform::Path library_folder;
  std::set<std::string> on_keys;   // Of packages for other games, which are off by default.
  std::set<std::string> off_keys;  // Of packages for this game.
};

// A missing file gives no folder and no keys.
platform::Result<DlcLibraryChoices> ReadDlcLibraryFile(const platform::Path& game_folder);
// Empty also when the file cannot be read.
platform::Path ReadDlcLibraryFolder(const platform::Path& game_folder);

// These two are for the UI thread alone.
[[nodiscard]] std::error_code WriteDlcLibraryFile(const platform::Path& game_folder,
                                                  const DlcLibraryChoices& choices);
// Keeps the keys.
[[nodiscard]] std::error_code SaveDlcLibraryFolder(const platform::Path& game_folder,
                                                   const platform::Path& folder);

}  // namespace launcher
