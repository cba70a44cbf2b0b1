/*
 * Holds the results of two readings, the player's folder and the installed packages, and merges
 * them into the groups that the page shows. Tasks do the reading and pass their results to
 * callbacks that store them and regroup. A failed reading is logged and leaves the earlier result
 * in place. Changes write to the disk first, then regroup, read again or both, so references to
 * groups or rows must not be kept across them.
 */
#include "launcher/pages/dlc/dlc_model.h"

#include "launcher/base/log.h"
#include "launcher/dlc/choices.h"
#include "launcher/dlc/folders.h"

namespace launcher {
namespace {

// True, after logging it, if there is an error.
bool Failed(std::error_code error, std::string_view what) {
  if (error) LogLine("DLC: {} failed: {}", what, platform::ErrorMessage(error));
  return static_cast<bool>(error);
}

}  // namespace

void DlcModel::ReadBoth() {
  StartInstalledDlcReading();
  StartDlcLibraryReading();
}

void DlcModel::Regroup() {
  groups_ = GroupDlc(library_.packages, installed_, app_.texts[Text::kInstalledCopies]);
}

void DlcModel::StartDlcLibraryReading() {
  // The game folder is captured by value, so the work itself uses no member of this object.
  dlc_library_task_.Start([folder = app_.game_folder] { return ReadDlcLibrary(folder); },
                          [this](auto library) {
                            if (!Failed(library.error(), "reading the folder"))
                              TakeLibrary(std::move(*library));
                          });
}

void DlcModel::TakeLibrary(DlcLibrary library) {
  library_ = std::move(library);
  // The totals below are sums, so they start again from zero with each reading.
  packages_for_this_game_ = 0;
  copies_ = {};
  for (const DlcLibraryPackage& package : library_.packages) {
    packages_for_this_game_ += package.for_this_game;
    // A package with a copy name has an installed copy. Three packages, two of them with copies of
    // 10 and 20 bytes, give a count of 2 and 30 bytes.
    copies_.count += !package.copy_name.empty();
    copies_.bytes += package.copy_size;
  }
  LogLine("DLC folder: {}, {} packages, {} for this game", platform::Utf8FromPath(library_.folder),
          library_.packages.size(), packages_for_this_game_);
  Regroup();
}

void DlcModel::StartInstalledDlcReading() {
  installed_dlc_task_.Start([folder = app_.game_folder] { return ListInstalledDlc(folder); },
                            [this](auto installed) {
                              if (Failed(installed.error(), "listing the installed packages"))
                                return;
                              installed_ = std::move(*installed);
                              LookForLeftFiles();
                              Regroup();
                            });
}

void DlcModel::SetDlcFolder(const std::string& utf8_path) {
  platform::Path folder = platform::PathFromUtf8(utf8_path);
  // A path that does not exist is kept as it is, since it cannot be told to be a file.
  if (platform::Exists(folder) && !platform::IsFolder(folder)) folder = folder.parent_path();
  // If saving fails, the error is logged and the reading starts all the same.
  Failed(SaveDlcLibraryFolder(app_.game_folder, folder), "saving the folder");
  StartDlcLibraryReading();
}

void DlcModel::Switch(const DlcPageGroup& group, std::span<const DlcPageRow> rows, bool on) {
  std::vector<size_t> indices;
  for (const DlcPageRow& row : rows) {
    // Rows already in the wanted state are left out: turning on a group with 1 of 3 on touches 2
    // packages.
    if (row.is_on != on) indices.push_back(row.index);
  }
  if (group.installed_copies()) {
    for (const size_t index : indices) {
      InstalledDlc& package = installed_[index];
      const std::error_code error = SetInstalledDlcOn(app_.game_folder, package.folder_name, on);
      // A failure leaves that package's state alone and does not stop the others. Successes are
      // noted here so that the regrouping shows them before the new listing arrives.
      if (!Failed(error, "switching " + package.folder_name)) package.is_on = on;
    }
    StartInstalledDlcReading();
  } else {
    Failed(SetDlcPackagesOn(app_.game_folder, library_, indices, on), "switching packages");
  }
  // Comes last, because it replaces the groups that the arguments may refer to.
  Regroup();
}

void DlcModel::Remove(const std::string& folder_name) {
  Failed(DeleteInstalledDlc(app_.game_folder, folder_name), "removing " + folder_name);
  LookForLeftFiles();
  // Both are read, since the folder's packages also record which of them have installed copies.
  // This happens after a failed deletion too.
  ReadBoth();
}

void DlcModel::LookForLeftFiles() {
  const platform::Path folder = DeletedDlcFolder(app_.game_folder);
  const bool left = platform::Exists(folder);
  // Logged only when files first turn up, not at each check while they remain.
  if (left && !files_left_) {
    LogLine("DLC: files of deleted packages are left in {}", platform::Utf8FromPath(folder));
  }
  files_left_ = left;
}

void DlcModel::FreeCopies() {
  if (IsFreeing()) return;
  LogLine("DLC: deleting {} extracted copies ({}), confirmed", copies_.count,
          FormatSize(copies_.bytes, app_.texts[Text::kDecimalSign]));
  // Clears the previous outcome, so that it does not stand as the result of the new run.
  freed_.reset();
  freed_dlc_task_.Start(
      [folder = app_.game_folder, library = library_] { return FreeDlcCopies(folder, library); },
      [this](FreedDlc freed) {
        freed_ = freed;
        LogLine("DLC: {} extracted copies deleted, {} bytes", freed.copies_deleted,
                freed.bytes_freed);
        LookForLeftFiles();
        ReadBoth();
      });
}

}  // namespace launcher
