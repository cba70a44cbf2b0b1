/*
 * Keeps the DLC folder and the player's on and off choices in a small text file of name=value
 * lines. Reading gathers the lines into one structure and writing puts the whole file out again,
 * so a change to one part must start from what was read. Lines with unknown names are ignored and
 * do not survive the next write.
 */
#include "launcher/dlc/choices.h"

#include <fmt/core.h>

#include "common/strings.h"
#include "launcher/dlc/folders.h"

namespace launcher {

using platform::Path;

platform::Result<DlcLibraryChoices> ReadDlcLibraryFile(const Path& game_folder) {
  const auto text = ReadDlcList(DlcLibraryFile(game_folder));
  if (!text) return text.error();

  DlcLibraryChoices choices;
  for (std::string_view line : common::SplitLines(*text)) {
    // For an empty line the search gives npos, and npos + 1 is 0, so the line stays empty.
    line = line.substr(0, line.find_last_not_of('\r') + 1);
    // Split at the first equals sign, so a path may hold others: folder=D:\a=b gives D:\a=b.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name == "folder") choices.library_folder = platform::PathFromUtf8(value);
    if (name == "on") choices.on_keys.emplace(value);
    if (name == "off") choices.off_keys.emplace(value);
  }
  return choices;
}

Path ReadDlcLibraryFolder(const Path& game_folder) {
  return ReadDlcLibraryFile(game_folder).value_or({}).library_folder;
}

std::error_code WriteDlcLibraryFile(const Path& game_folder, const DlcLibraryChoices& choices) {
  std::string text = fmt::format(
      "# The DLC page's folder and the player's choices (paths in the folder).\r\nfolder={}\r\n",
      platform::Utf8FromPath(choices.library_folder));
  for (const std::string& key : choices.on_keys) text += "on=" + key + "\r\n";
  for (const std::string& key : choices.off_keys) text += "off=" + key + "\r\n";
  return WriteDlcList(DlcLibraryFile(game_folder), text);
}

std::error_code SaveDlcLibraryFolder(const Path& game_folder, const Path& folder) {
  if (HasLineBreak(platform::Utf8FromPath(folder)))
    return std::make_error_code(std::errc::invalid_argument);
  auto choices = ReadDlcLibraryFile(game_folder);
  // Writing on after a failed read would wipe the player's keys.
  if (!choices) return choices.error();
  choices->library_folder = folder;
  return WriteDlcLibraryFile(game_folder, *choices);
}

}  // namespace launcher
