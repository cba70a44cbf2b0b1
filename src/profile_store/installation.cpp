#include "src/profile_store/installation.h"

#include "platform/files.h"
#include "src/profile_store/folder_copy.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/toml_file.h"

namespace profile_store {
namespace {

using platform::Path;

std::vector<Path> EntriesOf(const Path& folder) {
  std::vector<Path> paths;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder).value_or({})) {
    paths.push_back(folder / entry.name);
  }
  return paths;
}

}  // namespace

std::optional<ProfileLocation> InstallationProfile(const Path& user_data) {
  const ProfileStore store = ReadProfileStore();
  const StoredProfile* profile = store.CurrentProfile();
  if (!profile) return std::nullopt;
  if (!ReadMigrationRecord(user_data, store) && !FindInstallationFiles(user_data).empty()) {
    return std::nullopt;
  }
  return ProfileLocation{profile->folder, profile->name};
}

bool ReadMigrationRecord(const Path& user_data, const ProfileStore& store) {
  const auto record = ReadTomlFile(user_data / kMigrationRecordFile);
  return record && store.FindProfile(TextOr(*record, "profile"));
}

InstallationFiles FindInstallationFiles(const Path& user_data) {
  InstallationFiles files;
  if (user_data.empty()) return files;
  for (const Path& saves : EntriesOf(user_data / kSavesFolder)) {
    if (IsTitleIdFolderName(saves.filename()) && FolderHasEntries(saves)) {
      files.saves.push_back(saves);
    }
  }
  for (const Path& title : EntriesOf(user_data)) {
    const Path settings = title / kSettingsFolder / "User";
    if (IsTitleIdFolderName(title.filename()) && FolderHasEntries(settings)) {
      files.settings.push_back(settings);
    }
  }
  for (const Path& file : EntriesOf(user_data / kAchievementsFolder)) {
    if (file.extension() == ".toml" && IsTitleIdFolderName(file.stem()) && platform::IsFile(file)) {
      files.achievements.push_back(file);
    }
  }
  return files;
}

}  // namespace profile_store
