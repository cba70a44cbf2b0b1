// What the DLC page shows, the tasks that read it, and the changes that the page can make.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/app/app.h"
#include "launcher/dlc/groups.h"

namespace launcher {

class DlcModel {
 public:
  // The installed packages that also lie in the player's folder.
  struct Copies {
    int count = 0;
    uint64_t bytes = 0;
  };

  explicit DlcModel(App& app) : app_(app) {}

  // The last reading's; before the first, empty.
  const DlcLibrary& library() const { return library_; }
  const std::vector<InstalledDlc>& installed() const { return installed_; }
  const std::vector<DlcPageGroup>& groups() const { return groups_; }
  int packages_for_this_game() const { return packages_for_this_game_; }
  const Copies& copies() const { return copies_; }
  // What the last freeing of copies did.
  const std::optional<FreedDlc>& freed() const { return freed_; }
  // Files of deleted packages are still on the disk, out of the game's sight, as of the last
  // deletion or listing.
  bool files_left() const { return files_left_; }

  bool IsReadingLibrary() const { return dlc_library_task_.IsPending(); }
  bool IsListingInstalled() const { return installed_dlc_task_.IsPending(); }
  bool IsFreeing() const { return freed_dlc_task_.IsPending(); }

  // Each of these may replace the groups, now or when its task ends.
  void ReadBoth();
  void Regroup();
  // A file stands for its folder.
  void SetDlcFolder(const std::string& utf8_path);
  void Switch(const DlcPageGroup& group, std::span<const DlcPageRow> rows, bool on);
  void Remove(const std::string& folder_name);
  void FreeCopies();

 private:
  void StartDlcLibraryReading();
  void StartInstalledDlcReading();
  void TakeLibrary(DlcLibrary library);
  void LookForLeftFiles();

  App& app_;
  DlcLibrary library_;
  std::vector<InstalledDlc> installed_;
  std::vector<DlcPageGroup> groups_;
  int packages_for_this_game_ = 0;
  Copies copies_;
  std::optional<FreedDlc> freed_;
  bool files_left_ = false;

  Task<platform::Result<DlcLibrary>> dlc_library_task_{app_.tasks, TaskSlot::kDlcLibrary};
  Task<platform::Result<std::vector<InstalledDlc>>> installed_dlc_task_{app_.tasks,
                                                                        TaskSlot::kInstalledDlc};
  Task<FreedDlc> freed_dlc_task_{app_.tasks, TaskSlot::kDlcRemoval};
};

}  // namespace launcher
