/*
 * Works out where DLC content, headers and lists lie below the user data folder, and reads and
 * writes the list files for the rest of the DLC code. The paths are computed anew on each call,
 * with nothing cached, and the path functions create no folders.
 */
#include "launcher/dlc/folders.h"

#include "common/content_folders.h"
#include "common/game_files.h"
#include "common/identity.h"
#include "common/replace_file.h"
#include "launcher/base/folders.h"

namespace launcher {
namespace {

using platform::Path;

common::ContentFolders Folders(const Path& game_folder) {
  return {ResolveUserDataFolder(game_folder), common::kTitleId};
}

}  // namespace

Path ContentFolder(const Path& game_folder) {
  return Folders(game_folder).content();
}

Path DisabledDlcFolder(const Path& game_folder) {
  return Folders(game_folder).title() / "Disabled DLC";
}

Path HeaderFile(const Path& game_folder, const Path& package_name) {
  const Path headers = Folders(game_folder).headers();
  // Appended to the whole name: a package called a.b keeps its .b, which replacing the extension
  // would lose.
  const Path name = Path(package_name) += common::ContentFolders::kHeaderSuffix;
  // With no header there yet, the answer is the path where one would be, so callers must expect a
  // missing file.
  return common::FindGameFile(headers, platform::Utf8FromPath(name)).value_or(headers / name);
}

Path DeletedDlcFolder(const Path& game_folder) {
  return Folders(game_folder).title() / "Deleted DLC";
}

Path TurnedOnListFile(const Path& game_folder) {
  return DisabledDlcFolder(game_folder) / "turned on by the player.txt";
}

Path DlcLibraryFile(const Path& game_folder) {
  return Folders(game_folder).title() / "dlc_library.txt";
}

Path ContentPackagesFile(const Path& game_folder) {
  return Folders(game_folder).package_list();
}

platform::Result<std::string> ReadDlcList(const Path& file) {
  auto text = platform::ReadFileText(file);
  return platform::IsMissing(text.error()) ? std::string() : std::move(text);
}

std::error_code WriteDlcList(const Path& file, const std::string& text) {
  // The title's folders may not exist before the first list is written.
  if (const auto error = platform::CreateFolders(file.parent_path())) return error;
  return common::ReplaceFile(file, text);
}

// Callers take true as leave to carry on with nothing listed, so an error added here would hide
// packages instead of being reported.
bool IsClosedFolder(std::error_code error) {
  return platform::IsMissing(error) || error == std::errc::permission_denied;
}

bool HasLineBreak(std::string_view name) {
  return name.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace launcher
