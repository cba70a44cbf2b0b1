/*
 * Decides whether an installation plays with the store's current profile, by looking for a
 * migration record and, without one, for files still to migrate. The search collects saves,
 * settings and achievements in one InstallationFiles, which the helpers also use to note a folder
 * that could not be read. Such a folder keeps the result from being empty, so a failed read never
 * passes for "nothing to migrate".
 */
#include "src/profile_store/installation.h"

#include "platform/files.h"
#include "src/profile_store/folder_copy.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/toml_file.h"

namespace profile_store {
namespace {

using platform::Path;

// Keeps the first failure only; later ones leave the path and its error as they are.
void NoteUnreadable(InstallationFiles& files, const Path& folder, std::error_code error) {
  if (files.unreadable.empty()) {
    files.unreadable = folder;
    files.unreadable_error = error;
  }
}

std::vector<Path> EntriesOf(const Path& folder, InstallationFiles& files) {
  const auto entries = platform::ListFolder(folder);
  // A missing folder is simply empty; any other error is noted.
  if (!entries && !platform::IsMissing(entries.error())) NoteUnreadable(files, folder, entries.error());
  std::vector<Path> paths;
  for (const platform::FolderEntry& entry : entries.value_or({})) paths.push_back(folder / entry.name);
  return paths;
}

bool HoldsFile(const Path& folder, InstallationFiles& files) {
  const auto holds = FolderHoldsFile(folder);
  if (!holds) NoteUnreadable(files, folder, holds.error());
  return holds.value_or(false);
}

}  // namespace

std::optional<ProfileLocation> InstallationProfile(const Path& user_data) {
  // While store.toml cannot be read there is no current profile, and the installation's own folder
  // is the one that holds no one else's saves.
  const ProfileStore store = ReadProfileStore();
  const StoredProfile* profile = store.CurrentProfile();
  if (!profile) return std::nullopt;
  // The record is checked first, which spares a migrated installation the search through its
  // folders.
  if (!ReadMigrationRecord(user_data, store) && !FindInstallationFiles(user_data).empty()) {
    return std::nullopt;
  }
  return ProfileLocation{profile->folder, profile->name};
}

bool ReadMigrationRecord(const Path& user_data, const ProfileStore& store) {
  const auto record = ReadTomlFile(user_data / kMigrationRecordFile);
  // A record whose profile is no longer in the store counts as none.
  return record && store.FindProfile(TextOr(*record, "profile"));
}

InstallationFiles FindInstallationFiles(const Path& user_data) {
  InstallationFiles files;
  // Joined to an empty path, the folder names below would be looked up in the working directory.
  if (user_data.empty()) return files;
  for (const Path& saves : EntriesOf(user_data / kSavesFolder, files)) {
    if (IsTitleIdFolderName(saves.filename()) && HoldsFile(saves, files)) {
      files.saves.push_back(saves);
    }
  }
  for (const Path& title : EntriesOf(user_data, files)) {
    // The migration finds the title id again two levels above this path.
    const Path settings = title / kSettingsFolder / "User";
    // The name is tested first, so that an unreadable folder of another kind is not noted and
    // cannot hold up the migration.
    if (IsTitleIdFolderName(title.filename()) && HoldsFile(settings, files)) {
      files.settings.push_back(settings);
    }
  }
  for (const Path& file : EntriesOf(user_data / kAchievementsFolder, files)) {
    if (file.extension() == ".toml" && IsTitleIdFolderName(file.stem()) && platform::IsFile(file)) {
      files.achievements.push_back(file);
    }
  }
  return files;
}

}  // namespace profile_store
