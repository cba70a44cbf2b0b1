/*
 * Walks a relative path one name at a time from the root, looking each name up in the folder found
 * so far. The exact name is tried first, and the folder is listed only when that is missing.
 */
#include "common/game_files.h"

#include <algorithm>
#include <string>

#include "common/strings.h"

namespace common {
namespace {

using platform::Path;

std::error_code Missing() {
  return std::make_error_code(std::errc::no_such_file_or_directory);
}

platform::Result<Path> FindEntry(const Path& folder, std::string_view name) {
  Path exact = folder / platform::PathFromUtf8(name);
  const auto info = platform::Stat(exact);
  if (info) return exact;
  // An error other than a missing entry is reported as it is, not hidden behind a search.
  if (!platform::IsMissing(info.error())) return info.error();

  const auto entries = platform::ListFolder(folder);
  if (!entries) return entries.error();
  for (const platform::FolderEntry& entry : *entries) {
    if (EqualsIgnoringCase(platform::Utf8FromPath(entry.name), name)) return folder / entry.name;
  }
  return Missing();
}

}  // namespace

platform::Result<Path> FindGameFile(const Path& root, std::string_view relative_path) {
  std::string with_slashes(relative_path);
  std::ranges::replace(with_slashes, '\\', '/');

  Path found = root;
  for (const std::string_view name : Split(with_slashes, '/')) {
    // Leading, doubled and trailing slashes leave empty names, which are skipped. An empty path
    // therefore gives the root itself, without a check that it exists.
    if (name.empty() || name == ".") continue;
    if (name == ".." || name.find(':') != std::string_view::npos) return Missing();
    auto entry = FindEntry(found, name);
    if (!entry) return entry.error();
    found = std::move(*entry);
  }
  return found;
}

}  // namespace common
