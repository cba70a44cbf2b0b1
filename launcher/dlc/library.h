// The packages in the player's DLC folder. The game reads those that are on where they lie, from
// the list in content_packages.txt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace launcher {

struct DlcLibraryPackage {
  platform::Path path;
  std::string relative_path;  // Its key in dlc_library.txt.
  std::string display_name;
  uint32_t title_id = 0;
  std::string title_name;
  std::optional<uint64_t> file_size;
  uint64_t content_size = 0;
  bool for_this_game = false;  // By its files, not by its title id.
  bool on = false;
  // The folder of its installed copy, which the game then uses in its place; else empty.
  std::string copy_name;
  uint64_t copy_size = 0;
};

struct DlcLibrary {
  platform::Path folder;      // Empty when the player has chosen none.
  bool folder_found = false;  // Also false when the folder cannot be listed.
  // Folders inside it that could not be read, for a reason that may pass. The packages in them
  // are not listed, and keep the lines they had in the game's list.
  std::vector<platform::Path> unread_folders;
  // Files that could not be read whole, for a reason that may pass; the same holds for them.
  std::vector<platform::Path> unread_packages;
  std::vector<DlcLibraryPackage> packages;  // By display name.
};

// Slow. It also brings the game's list up to date, unless the folder is away.
platform::Result<DlcLibrary> ReadDlcLibrary(const platform::Path& game_folder);

// Switches these packages, and writes each file once. A failure leaves them as they were. Not
// while the library is being read.
[[nodiscard]] std::error_code SetDlcPackagesOn(const platform::Path& game_folder,
                                               DlcLibrary& library, std::span<const size_t> indices,
                                               bool on);

struct FreedDlc {
  int64_t copies_deleted = 0;
  uint64_t bytes_freed = 0;
};

// Deletes each installed copy whose original is still there, as it was read.
FreedDlc FreeDlcCopies(const platform::Path& game_folder, const DlcLibrary& library);

}  // namespace launcher
