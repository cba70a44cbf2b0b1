/*
 * Builds the picture of the player's DLC folder and keeps the game's package list in step with it.
 * ReadDlcLibrary loads the saved choices, has FolderWalk collect the packages and CopyMatcher pair
 * them with installed copies, then sorts them and writes the list. SetDlcPackagesOn and
 * FreeDlcCopies work later on such a library and rely on the keys, sizes and copy names it was
 * given. Whatever could not be read is remembered in the library, so that writing the list can
 * carry over its old lines.
 */
#include "launcher/dlc/library.h"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <optional>

#include "common/stfs_package.h"
#include "common/strings.h"
#include "launcher/base/log.h"
#include "launcher/dlc/choices.h"
#include "launcher/dlc/folders.h"
#include "launcher/dlc/installed.h"

namespace launcher {
namespace {

namespace stfs = common::stfs;
using common::ToLower;
using platform::Path;
using platform::Utf8FromPath;

// The player may choose a whole drive.
constexpr int kMostEntries = 20'000;
// The chosen folder is level 0. Folders at level 6 are still listed, but the folders inside them
// are not entered.
constexpr int kDeepestLevel = 6;

// Nothing when a failed read broke the table off before the marker: it may lie beyond.
std::optional<bool> RootHoldsMarker(const stfs::Package& package) {
  const stfs::FileTable table = package.ReadFileTable();
  const bool found = std::ranges::any_of(table.entries, [](const stfs::Entry& entry) {
    return !entry.is_folder && entry.parent == stfs::kRootFolder &&
           common::EqualsIgnoringCase(entry.name, kDlcMarkerFile);
  });
  // A marker seen before the failure still counts; only its absence is in doubt.
  if (!found && table.read_failed) return std::nullopt;
  return found;
}

// Keeps references to the choices and the library, so both must outlive the walk. The entry count
// is shared by all levels of the recursion.
class FolderWalk {
 public:
  FolderWalk(const DlcLibraryChoices& choices, DlcLibrary& library)
      : choices_(choices), library_(library) {}

  // False when the folder itself cannot be listed.
  bool Visit(const Path& folder, const std::string& key_prefix, int level) {
    const auto entries = platform::ListFolder(folder);
    if (!entries) {
      LogLine("DLC: {} could not be read: {}", Utf8FromPath(folder),
              platform::ErrorMessage(entries.error()));
      // A closed subfolder is not remembered, so its packages lose their lines in the game's list.
      // A failure at level 0 is told to the caller instead.
      if (level > 0 && !IsClosedFolder(entries.error())) library_.unread_folders.push_back(folder);
      return level > 0;
    }
    for (const platform::FolderEntry& entry : *entries) {
      // Files and folders both count. The counter stays above the limit, so each outer level also
      // stops at its next entry, and what was found so far is kept.
      if (++entries_seen_ > kMostEntries) return true;
      const std::string key = key_prefix + Utf8FromPath(entry.name);
      // Keys and paths are stored one to a line, so a name with a line break would be read back as
      // two. Such a folder is skipped with all it holds.
      if (HasLineBreak(key)) continue;
      if (entry.kind != platform::FileKind::kFolder) {
        AddIfPackage(folder / entry.name, key);
      } else if (level < kDeepestLevel) {
        // The key grows with the path: file "a" in folder "Packs" gets the key "Packs\a".
        Visit(folder / entry.name, key + '\\', level + 1);
      }
    }
    return true;
  }

 private:
  void AddIfPackage(const Path& path, const std::string& key) {
    const auto info = platform::Stat(path);
    // A failed Stat does not end it: the package may still open, and file_size then stays empty,
    // which later keeps its installed copy from being deleted.
    if (info && info->kind != platform::FileKind::kFile) return;
    // A package that cannot be read now would drop out of the game's list: it keeps its line.
    // A file that is no package, cut short or never one, has none to keep.
    const auto opened = stfs::Package::TryOpen(path);
    if (!opened) return library_.unread_packages.push_back(path);
    if (!*opened || (*opened)->header().content_type != stfs::kDownloadableContent) return;
    const stfs::Package& package = **opened;
    const std::optional<bool> holds_marker = RootHoldsMarker(package);
    if (!holds_marker) return library_.unread_packages.push_back(path);

    const stfs::Header& header = package.header();
    const bool for_this_game = *holds_marker;
    // Only departures from the default are stored: a package for this game is on unless its key is
    // in off_keys, another is off unless its key is in on_keys.
    library_.packages.push_back(
        {.path = path,
         .relative_path = key,
         .display_name = header.display_name,
         .title_id = header.title_id,
         .title_name = header.title_name,
         .file_size = info ? std::optional(info->size) : std::nullopt,
         .content_size = header.content_size,
         .for_this_game = for_this_game,
         .on = for_this_game ? !choices_.off_keys.contains(key) : choices_.on_keys.contains(key)});
  }

  const DlcLibraryChoices& choices_;
  DlcLibrary& library_;
  int entries_seen_ = 0;
};

// Gives each package its installed copy: the one named after its file or, since files get renamed,
// the only one with its display name and about its size.
class CopyMatcher {
 public:
  // Stores pointers into `copies`, which must outlive the matcher. Equal keys keep their order in
  // a multimap, so among copies of one folder name those listed first, the ones that are on, are
  // tried first.
  explicit CopyMatcher(std::span<const InstalledFolder> copies) {
    for (const InstalledFolder& copy : copies) {
      by_folder_name_.emplace(ToLower(Utf8FromPath(copy.path.filename())), &copy);
      by_header_name_.emplace(ToLower(copy.header_name), &copy);
    }
  }

  // All file names are matched before any display name, so the weaker match cannot take a copy
  // that belongs to a later package by its file name.
  void Match(std::span<DlcLibraryPackage> packages) {
    std::map<std::string, int> packages_named;
    for (DlcLibraryPackage& package : packages) {
      ++packages_named[ToLower(package.display_name)];
      MatchByFileName(package);
    }
    // The count includes packages already matched: if two share a display name and one has found
    // its copy by file name, the other still gets none here.
    for (DlcLibraryPackage& package : packages) {
      const std::string name = ToLower(package.display_name);
      if (package.copy_name.empty() && packages_named[name] == 1) MatchByDisplayName(package, name);
    }
  }

 private:
  void MatchByFileName(DlcLibraryPackage& package) {
    // Packages in different subfolders may share a file name; each then takes the next copy that
    // is still free.
    auto [copy, end] = by_folder_name_.equal_range(ToLower(Utf8FromPath(package.path.filename())));
    while (copy != end && matched_.contains(copy->second)) ++copy;
    if (copy != end) Assign(package, *copy->second, FolderSize(copy->second->path));
  }

  void MatchByDisplayName(DlcLibraryPackage& package, const std::string& name) {
    constexpr uint64_t kLeastPercent = 95;
    // Copies without a header name all lie under the empty key, so an empty name says nothing
    // about which one is meant.
    if (name.empty() || by_header_name_.count(name) != 1) return;
    const InstalledFolder& copy = *by_header_name_.find(name)->second;
    if (matched_.contains(&copy)) return;
    const uint64_t size = FolderSize(copy.path);
    // Dividing first keeps the product from overflowing. For a content size of 1,000,050 the least
    // size is 10,000 * 95 = 950,000, and the copy may not be larger than the content.
    if (size <= package.content_size && size >= package.content_size / 100 * kLeastPercent) {
      Assign(package, copy, size);
    }
  }

  void Assign(DlcLibraryPackage& package, const InstalledFolder& copy, uint64_t size) {
    matched_.insert(&copy);
    package.copy_name = Utf8FromPath(copy.path.filename());
    package.copy_size = size;
  }

  std::multimap<std::string, const InstalledFolder*> by_folder_name_;
  std::multimap<std::string, const InstalledFolder*> by_header_name_;
  std::set<const InstalledFolder*> matched_;
};

// Compares whole path components, as text only: "D:\DLC2\a" is not inside "D:\DLC", and a folder
// is not inside itself.
bool LiesInside(const Path& file, const Path& folder) {
  const auto [inside, rest] = std::ranges::mismatch(folder, file);
  return inside == folder.end() && rest != file.end();
}

// The lines of the game's list for packages in folders that this reading could not see.
platform::Result<std::string> UnreadLines(const Path& list_file, const DlcLibrary& library) {
  std::string kept;
  if (library.unread_folders.empty() && library.unread_packages.empty()) return kept;
  const auto list = ReadDlcList(list_file);
  // Passing the error on stops the rewrite, which would otherwise lose the lines that were to be
  // kept.
  if (!list) return list.error();
  const std::vector<std::string_view> lines = common::SplitLines(*list);
  for (size_t i = 1; i < lines.size(); ++i) {
    const Path package = platform::PathFromUtf8(lines[i]);
    if (std::ranges::find(library.unread_packages, package) != library.unread_packages.end() ||
        std::ranges::any_of(library.unread_folders,
                            [&](const Path& folder) { return LiesInside(package, folder); })) {
      kept += std::string(lines[i]) + "\r\n";
    }
  }
  return kept;
}

std::error_code WriteContentPackagesFile(const Path& game_folder, const DlcLibrary& library) {
  const Path list_file = ContentPackagesFile(game_folder);
  if (library.folder.empty()) return platform::Remove(list_file);
  // Must come before the write below, which replaces the very file these lines are read from.
  const auto unread = UnreadLines(list_file, library);
  if (!unread) return unread.error();

  std::string text = fmt::format(
      "# Written by the launcher's DLC page: the packages of {} turned on for this game, read "
      "where they are.\r\n",
      Utf8FromPath(library.folder));
  for (const DlcLibraryPackage& package : library.packages) {
    // A package with an installed copy is left out even when on, since the game uses the copy.
    if (package.on && package.copy_name.empty()) text += Utf8FromPath(package.path) + "\r\n";
  }
  // The two parts do not overlap, as a package that could not be read never enters
  // library.packages.
  return WriteDlcList(list_file, text + *unread);
}

// True also when that cannot be told.
bool MayLieInside(const Path& file, const Path& folder) {
  if (!platform::Exists(folder)) return false;
  // The first pass climbs the path as written, the second the path with its links resolved. If
  // D:\link leads to a folder "sub" within `folder`, a file in D:\link is found only by the
  // second; a file reached through a link within `folder` that leads elsewhere, only by the first.
  for (const bool follow_links : {false, true}) {
    std::error_code error;
    Path ancestor = follow_links ? std::filesystem::canonical(file, error) : file;
    for (; !error && ancestor.has_relative_path(); ancestor = ancestor.parent_path()) {
      if (std::filesystem::equivalent(ancestor, folder, error)) return true;
    }
    if (error) return true;
  }
  return false;
}

// The library may have been read hours ago, and the copy may be all that the player still has.
bool OutlivesItsCopy(const Path& game_folder, const DlcLibraryPackage& package) {
  const auto original = platform::Stat(package.path);
  const Path copy = platform::PathFromUtf8(package.copy_name);
  // An empty file_size never equals a size, so such a package fails here. The copy's name does not
  // tell whether it is on or off, so both places are checked.
  return original && original->size == package.file_size &&
         !MayLieInside(package.path, ContentFolder(game_folder) / copy) &&
         !MayLieInside(package.path, DisabledDlcFolder(game_folder) / copy);
}

}  // namespace

platform::Result<DlcLibrary> ReadDlcLibrary(const Path& game_folder) {
  const auto choices = ReadDlcLibraryFile(game_folder);
  if (!choices) return choices.error();
  DlcLibrary library = {.folder = choices->library_folder};

  if (!library.folder.empty()) {
    library.folder_found = platform::IsFolder(library.folder);
    // A folder that cannot be listed is as good as away: the game keeps the list it has.
    if (!library.folder_found) return library;
    library.folder_found = FolderWalk(*choices, library).Visit(library.folder, "", 0);
    if (!library.folder_found) return library;

    const auto copies = ListInstalledFolders(game_folder);
    if (!copies) return copies.error();
    // Matching has to precede the writing of the list, which depends on copy_name.
    if (!copies->empty()) CopyMatcher(*copies).Match(library.packages);
    std::ranges::stable_sort(library.packages, {}, &DlcLibraryPackage::display_name);
  }
  // A failure here is only logged: the library was read and is still returned.
  if (const auto error = WriteContentPackagesFile(game_folder, library)) {
    LogLine("DLC: the game's list of packages stays as it was: {}", platform::ErrorMessage(error));
  }
  return library;
}

std::error_code SetDlcPackagesOn(const Path& game_folder, DlcLibrary& library,
                                 std::span<const size_t> indices, bool on) {
  const auto earlier = ReadDlcLibraryFile(game_folder);
  if (!earlier) return earlier.error();

  DlcLibraryChoices choices = *earlier;
  std::vector<DlcLibraryPackage*> switched;
  for (const size_t index : indices) {
    // This also passes over an index given twice, as the first pass has already set `on`.
    if (index >= library.packages.size() || library.packages[index].on == on) continue;
    DlcLibraryPackage& package = *switched.emplace_back(&library.packages[index]);
    package.on = on;
    choices.on_keys.erase(package.relative_path);
    choices.off_keys.erase(package.relative_path);
    // Switching a package for this game off adds it to off_keys; switching it on again only erases
    // the key, which is the default.
    if (on != package.for_this_game)
      (on ? choices.on_keys : choices.off_keys).insert(package.relative_path);
  }
  if (switched.empty()) return {};

  // The choices go first. If the list then fails, the earlier choices are written back, as far as
  // that succeeds.
  std::error_code error = WriteDlcLibraryFile(game_folder, choices);
  if (!error) {
    error = WriteContentPackagesFile(game_folder, library);
    if (!error) return {};
    (void)WriteDlcLibraryFile(game_folder, *earlier);
  }
  // Only packages whose state changed are in `switched`, so !on is what each had before.
  for (DlcLibraryPackage* package : switched) package->on = !on;
  return error;
}

// Counts only deletions that succeeded. The library is not changed, so copy_name still names
// deleted copies until it is read again.
FreedDlc FreeDlcCopies(const Path& game_folder, const DlcLibrary& library) {
  FreedDlc freed;
  for (const DlcLibraryPackage& package : library.packages) {
    if (package.copy_name.empty() || !OutlivesItsCopy(game_folder, package)) continue;
    if (DeleteInstalledDlc(game_folder, package.copy_name)) continue;
    ++freed.copies_deleted;
    freed.bytes_freed += package.copy_size;
  }
  return freed;
}

}  // namespace launcher
