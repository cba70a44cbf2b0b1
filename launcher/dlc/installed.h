// The packages that are installed, that is, extracted into the user data folder. One is switched
// off by moving its folder out of the game's sight. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace launcher {

struct InstalledDlc {
  std::string folder_name;  // What the functions below know it by.
  std::string display_name;
  uint64_t size_bytes = 0;
  bool is_on = false;
  bool for_this_game = false;
  bool turned_off_now = false;  // By this listing.
};

// Sorted by display name, and slow, as it measures each. A package for another game would make
// this one refuse all its DLC, so it is switched off here unless the player switched it on.
platform::Result<std::vector<InstalledDlc>> ListInstalledDlc(const platform::Path& game_folder);

// On failure the package stays where it was.
[[nodiscard]] std::error_code SetInstalledDlcOn(const platform::Path& game_folder,
                                                const std::string& folder_name, bool on);

// Succeeds if the package was there and has left the disk. Each copy is moved out of the game's
// sight first, whole; what its deletion leaves there (the error then) lies in DeletedDlcFolder
// until the next deletion or listing. Its header file and its line in the turned-on list go unless
// the package could not be moved, also when it was no longer there. A link goes, but not its
// target.
[[nodiscard]] std::error_code DeleteInstalledDlc(const platform::Path& game_folder,
                                                 const std::string& folder_name);

// An installed package, before anything inside it has been looked at.
struct InstalledFolder {
  platform::Path path;
  bool is_on;
  std::string header_name;  // Empty when its header file gives none.
};
// Those that are on come first.
platform::Result<std::vector<InstalledFolder>> ListInstalledFolders(
    const platform::Path& game_folder);

// Of the files below it. What cannot be read, or lies in a linked folder, counts nothing.
uint64_t FolderSize(const platform::Path& folder);

}  // namespace launcher
