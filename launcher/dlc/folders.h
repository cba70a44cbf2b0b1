// The DLC's files and folders. `game_folder`, here and in the rest of this library, is the one that
// holds the launcher.
#pragma once

#include <string>

#include "platform/files.h"

namespace launcher {

// A package is made for this game if its root holds this file.
inline constexpr char kDlcMarkerFile[] = "adl1.pak.xen";

platform::Path ContentFolder(const platform::Path& game_folder);
// Where installed packages wait while they are off.
platform::Path DisabledDlcFolder(const platform::Path& game_folder);
// An existing one is found whatever its letter case.
platform::Path HeaderFile(const platform::Path& game_folder, const platform::Path& package_name);
// Where an installed package goes, out of the game's sight, to be deleted.
platform::Path DeletedDlcFolder(const platform::Path& game_folder);
platform::Path TurnedOnListFile(const platform::Path& game_folder);
platform::Path DlcLibraryFile(const platform::Path& game_folder);
platform::Path ContentPackagesFile(const platform::Path& game_folder);

// A missing list is an empty one; an unreadable one is an error.
platform::Result<std::string> ReadDlcList(const platform::Path& file);
// Makes its folder too.
[[nodiscard]] std::error_code WriteDlcList(const platform::Path& file, const std::string& text);

// Whether a listing failed because the folder is missing or is not ours to open. Such a folder
// counts as empty; after any other error there may be packages that we have not seen.
bool IsClosedFolder(std::error_code error);

// Such a name would add a line to a list. Only POSIX allows one.
bool HasLineBreak(std::string_view name);

}  // namespace launcher
