/*
 * Checks names, finds the game's files and replaces files, reporting failures as error codes.
 * FindGameFile walks down from the root one name at a time through FindEntry, which lists a folder
 * only if the exact name is missing, and the first failure ends the walk. ReplaceFile doesn't
 * check its path, so a name from outside has to pass IsValidFileName first.
 */
#include "standin/runtime/base/files.h"

#include <algorithm>
#include <array>
#include <string>

#include "standin/support/strings.h"

namespace qor::standin {
namespace {

using platform::Path;

bool IsForbiddenCharacter(char c) {
  constexpr std::string_view kReserved = "<>:\"/\\|?*";
  // The cast keeps the bytes of non-ASCII UTF-8 characters, negative in a signed char, from
  // passing for control characters.
  return static_cast<unsigned char>(c) < ' ' || kReserved.find(c) != std::string_view::npos;
}

// A device answers to its name whatever the extension.
bool NamesDevice(std::string_view name) {
  constexpr std::array<std::string_view, 6> kDevices = {"con", "prn",    "aux",
                                                        "nul", "conin$", "conout$"};
  // "NUL.txt" becomes "nul", and "com1 .log" becomes "com1" once the space is trimmed.
  std::string stem = support::ToLower(name.substr(0, name.find('.')));
  while (stem.ends_with(' ')) stem.pop_back();
  const bool is_port = stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
                       stem.back() >= '1' && stem.back() <= '9';
  return is_port || std::ranges::find(kDevices, stem) != kDevices.end();
}

std::error_code Missing() {
  return std::make_error_code(std::errc::no_such_file_or_directory);
}

platform::Result<Path> FindEntry(const Path& folder, std::string_view name) {
  Path exact = folder / platform::PathFromUtf8(name);
  const auto info = platform::Stat(exact);
  if (info) return exact;
  // Only a missing entry leads to the search; other errors, such as a refused access, go back to
  // the caller.
  if (!platform::IsMissing(info.error())) return info.error();

  const auto entries = platform::ListFolder(folder);
  if (!entries) return entries.error();
  for (const platform::FolderEntry& entry : *entries) {
    if (support::EqualsIgnoringCase(platform::Utf8FromPath(entry.name), name)) {
      return folder / entry.name;
    }
  }
  return Missing();
}

}  // namespace

bool IsValidFileName(std::string_view name) {
  // The rule on a last dot also refuses "." and "..".
  if (name.empty() || name.ends_with(' ') || name.ends_with('.')) return false;
  return std::ranges::none_of(name, IsForbiddenCharacter) && !NamesDevice(name);
}

platform::Result<Path> FindGameFile(const Path& root, std::string_view relative_path) {
  std::string with_slashes(relative_path);
  std::ranges::replace(with_slashes, '\\', '/');

  Path found = root;
  for (const std::string_view name : support::Split(with_slashes, '/')) {
    // Skips what leading, doubled and trailing slashes leave behind; an empty path therefore finds
    // the root itself.
    if (name.empty() || name == ".") continue;
    if (name == ".." || name.find(':') != std::string_view::npos) return Missing();
    auto entry = FindEntry(found, name);
    if (!entry) return entry.error();
    found = std::move(*entry);
  }
  return found;
}

std::error_code ReplaceFile(const Path& path, std::span<const uint8_t> bytes) {
  Path temporary = path;
  temporary += ".tmp";
  auto file = platform::File::Open(temporary, platform::File::Mode::kCreate);
  if (!file) return file.error();
  std::error_code error = file->Write(bytes);
  // Flushed before the rename, so that the final name never points to contents that are not yet on
  // the disk.
  if (!error) error = file->Sync();
  // Closes in any case, but keeps the earlier error if there was one.
  if (const auto closed = file->Close(); !error) error = closed;
  if (!error) error = platform::Rename(temporary, path);
  if (error) {
    (void)platform::Remove(temporary);
    return error;
  }
  // The new contents are in place and whole; an error from here on would tell the caller otherwise.
  (void)platform::SyncFolder(path.parent_path());
  return {};
}

}  // namespace qor::standin
