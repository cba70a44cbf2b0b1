/*
 * Lists, switches and deletes installed packages. A package is on or off by the folder it lies in,
 * so switching is a rename between two folders, with its header file left in place. A list beside
 * the disabled packages remembers what the player turned on, because listing switches off packages
 * without this game's marker unless they are named there. The moves and that list share one mutex,
 * which the outer functions take and the helpers expect to be held. Deleting first moves a package
 * out of both folders and only then removes its files.
 */
#include "launcher/dlc/installed.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "common/content_folders.h"
#include "common/game_files.h"
#include "common/stfs_package.h"
#include "common/strings.h"
#include "launcher/dlc/folders.h"

namespace launcher {
namespace {

using platform::Path;
using Names = std::set<std::string>;

// A move and its entry in the turned-on list are one step, or a listing could switch off what the
// player has just switched on.
std::mutex switching_mutex;

Path FolderFor(const Path& game_folder, bool on) {
  return on ? ContentFolder(game_folder) : DisabledDlcFolder(game_folder);
}

// Names are joined to folders that get renamed and deleted, so one such as ..\saves must not lead
// out of them. A line break would put a second name into the turned-on list.
bool IsPackageName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && !HasLineBreak(name) &&
         name.find_first_of("\\/:") == std::string::npos;
}

platform::Result<Names> ReadTurnedOnList(const Path& game_folder) {
  const auto text = ReadDlcList(TurnedOnListFile(game_folder));
  if (!text) return text.error();
  Names names;
  for (std::string_view line : common::SplitLines(*text)) {
    // A blank line gives npos, and npos + 1 is 0, so it becomes empty and is dropped below.
    line = line.substr(0, line.find_last_not_of(" \r") + 1);
    if (!line.empty()) names.emplace(line);
  }
  return names;
}

std::error_code WriteTurnedOnList(const Path& game_folder, const Names& names) {
  // No names means no file, which reads back as an empty list.
  if (names.empty()) return platform::Remove(TurnedOnListFile(game_folder));
  std::string text;
  for (const std::string& name : names) text += name + "\r\n";
  return WriteDlcList(TurnedOnListFile(game_folder), text);
}

// Call with switching_mutex held, since this reads, changes and rewrites the whole list. A list
// that cannot be read is left alone, as writing would lose its other names.
std::error_code SetTurnedOn(const Path& game_folder, const std::string& name, bool on) {
  auto names = ReadTurnedOnList(game_folder);
  if (!names) return names.error();
  const bool changed = on ? names->insert(name).second : names->erase(name) > 0;
  return changed ? WriteTurnedOnList(game_folder, *names) : std::error_code();
}

// Moves a package to the on or the off folder, out of the opposite one. Call with switching_mutex
// held.
std::error_code Move(const Path& game_folder, const std::string& name, bool on) {
  if (!IsPackageName(name)) return std::make_error_code(std::errc::invalid_argument);
  const Path target = FolderFor(game_folder, on) / platform::PathFromUtf8(name);
  // A rename may replace an empty folder on POSIX, so a taken name is refused first. Links are not
  // followed, so even a dangling one counts as taken.
  if (platform::Stat(target, platform::Links::kDoNotFollow)) {
    return std::make_error_code(std::errc::file_exists);
  }
  if (const auto error = platform::CreateFolders(target.parent_path())) return error;
  return platform::Rename(FolderFor(game_folder, !on) / target.filename(), target);
}

// True when it moved the package. An unreadable list may name it, so that leaves it on.
bool TurnOffUnlessWanted(const Path& game_folder, const std::string& name) {
  const std::lock_guard lock(switching_mutex);
  const auto wanted = ReadTurnedOnList(game_folder);
  // Move gives an error code, so the last test is true when there was no error. If a package of
  // that name is already off, the move fails and this one stays on.
  return wanted && !wanted->contains(name) && !Move(game_folder, name, /*on=*/false);
}

std::string ReadHeaderName(const Path& header_file) {
  uint8_t header[common::ContentFolders::kHeaderBytes];
  auto file = platform::File::Open(header_file);
  // A missing or short header gives an empty name, for which ListInstalledDlc shows the folder's
  // name.
  if (!file || file->Read(header).value_or(0) != sizeof header) return {};
  return common::stfs::Utf8FromUtf16BE(
      std::span(header).subspan(common::ContentFolders::kHeaderNameOffset));
}

bool HoldsMarker(const Path& package_folder) {
  const auto marker = common::FindGameFile(package_folder, kDlcMarkerFile);
  return marker && platform::IsFile(*marker);
}

// What an earlier deletion left, killed or failed in the middle; the game never looks there.
void SweepDeletedDlc(const Path& game_folder) {
  if (platform::Exists(DeletedDlcFolder(game_folder))) {
    (void)platform::RemoveTree(DeletedDlcFolder(game_folder));
  }
}

}  // namespace

platform::Result<std::vector<InstalledFolder>> ListInstalledFolders(const Path& game_folder) {
  std::vector<InstalledFolder> found;
  // A name that lies in both folders is found twice, first as on and then as off.
  for (const bool on : {true, false}) {
    const Path folder = FolderFor(game_folder, on);
    const auto entries = platform::ListFolder(folder);
    // One closed folder must not hide the other's packages. Other errors fail the whole listing,
    // so that a partial one is not taken for complete.
    if (IsClosedFolder(entries.error())) continue;
    if (!entries) return entries.error();
    for (const platform::FolderEntry& entry : *entries) {
      // Loose files are passed over, among them the turned-on list, which lies in the disabled
      // folder itself.
      if (!platform::IsFolder(folder / entry.name)) continue;
      found.push_back(
          {folder / entry.name, on, ReadHeaderName(HeaderFile(game_folder, entry.name))});
    }
  }
  return found;
}

platform::Result<std::vector<InstalledDlc>> ListInstalledDlc(const Path& game_folder) {
  SweepDeletedDlc(game_folder);
  const auto folders = ListInstalledFolders(game_folder);
  if (!folders) return folders.error();

  std::vector<InstalledDlc> packages;
  // Size and marker are read before the package may be switched off, because the move makes
  // folder.path stale. A package with the marker is never switched off here. One without it stays
  // on if the list names it, or if the list cannot be read or the move fails.
  for (const InstalledFolder& folder : *folders) {
    InstalledDlc& package = packages.emplace_back();
    package.folder_name = platform::Utf8FromPath(folder.path.filename());
    package.display_name = folder.header_name.empty() ? package.folder_name : folder.header_name;
    package.size_bytes = FolderSize(folder.path);
    package.for_this_game = HoldsMarker(folder.path);
    package.turned_off_now = folder.is_on && !package.for_this_game &&
                             TurnOffUnlessWanted(game_folder, package.folder_name);
    package.is_on = folder.is_on && !package.turned_off_now;
  }
  // Being stable, the sort keeps a package that is on ahead of an equally named one that is off.
  std::ranges::stable_sort(packages, {}, &InstalledDlc::display_name);
  return packages;
}

std::error_code SetInstalledDlcOn(const Path& game_folder, const std::string& folder_name,
                                  bool on) {
  // Held over both steps: a listing that ran between them would find the package on but not yet in
  // the list, and switch it off again.
  const std::lock_guard lock(switching_mutex);
  if (const auto error = Move(game_folder, folder_name, on)) return error;
  const std::error_code error = SetTurnedOn(game_folder, folder_name, on);
  // Puts the package back when its choice could not be recorded, so that folder and list still
  // agree.
  if (error) (void)Move(game_folder, folder_name, !on);
  return error;
}

std::error_code DeleteInstalledDlc(const Path& game_folder, const std::string& folder_name) {
  if (!IsPackageName(folder_name)) return std::make_error_code(std::errc::invalid_argument);
  SweepDeletedDlc(game_folder);
  const Path name = platform::PathFromUtf8(folder_name);
  std::vector<bool> places;  // Where it lies: on, off or both.
  // Both places are looked at before anything moves, so an unreadable one stops the deletion with
  // nothing changed.
  for (const bool on : {true, false}) {
    const auto info = platform::Stat(FolderFor(game_folder, on) / name);
    // Unreadable is not gone: its header and its line must stay with it.
    if (!info && !platform::IsMissing(info.error())) return info.error();
    if (info && info->kind == platform::FileKind::kFolder) places.push_back(on);
  }
  std::vector<Path> set_aside;
  // The on and off subfolders keep two packages of one name from colliding when both are set
  // aside.
  for (const bool on : places) {
    // Deleted where it lies, a package killed in the middle would be a part of itself that the
    // game may load.
    const Path& aside =
        set_aside.emplace_back(DeletedDlcFolder(game_folder) / (on ? "on" : "off") / name);
    if (const auto error = platform::CreateFolders(aside.parent_path())) return error;
    if (const auto error = platform::Rename(FolderFor(game_folder, on) / name, aside)) return error;
  }

  // Whether or not the package was still there, its name must not stay behind: a later package
  // of that name would inherit them.
  (void)platform::Remove(HeaderFile(game_folder, name));
  {
    // The lock covers just the list; the slow removal of files below runs without it.
    const std::lock_guard lock(switching_mutex);
    (void)SetTurnedOn(game_folder, folder_name, /*on=*/false);
  }
  // Reported only now, after the leftover header and list entry have been dealt with.
  if (set_aside.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  std::error_code error;
  for (const Path& aside : set_aside) {
    // The first error is the one returned, but the other package is still tried. What remains is
    // out of the game's sight and is swept at the next listing or deletion.
    if (const auto failed = platform::RemoveTree(aside); failed && !error) error = failed;
    (void)platform::Remove(aside.parent_path());
  }
  (void)platform::Remove(DeletedDlcFolder(game_folder));
  return error;
}

// Adds up file sizes through all subfolders: a 10-byte file beside a folder with files of 5 and 7
// bytes gives 22. What cannot be read adds nothing, so the sum may be too low but the call does
// not fail.
uint64_t FolderSize(const Path& folder) {
  uint64_t bytes = 0;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder).value_or({})) {
    if (entry.kind == platform::FileKind::kFolder) {
      bytes += FolderSize(folder / entry.name);
    } else if (const auto info = platform::Stat(folder / entry.name);
               info && info->kind == platform::FileKind::kFile) {
      bytes += info->size;
    }
  }
  return bytes;
}

}  // namespace launcher
