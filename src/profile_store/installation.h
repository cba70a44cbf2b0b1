#pragma once

// Whether an installation of the game plays with the store's current profile, or still with the
// saves in its own user data folder. Nothing here changes anything on disk.

#include <optional>
#include <string>
#include <vector>

#include "src/profile_store/profile_store.h"

namespace profile_store {

struct ProfileLocation {
  platform::Path folder;
  std::string name;
};

// What an installation has to migrate, each list in the order of its folder's listing.
struct InstallationFiles {
  std::vector<platform::Path> saves;         // B13EBABEBABEBABE/<title id>
  std::vector<platform::Path> settings;      // <title id>/profile/User
  std::vector<platform::Path> achievements;  // achievements/<title id>.toml
  // The first folder that is there but could not be read, and why: what it holds is in no list,
  // so the installation cannot be taken for migrated.
  platform::Path unreadable;
  std::error_code unreadable_error;

  bool empty() const {
    return saves.empty() && settings.empty() && achievements.empty() && unreadable.empty();
  }
};

// The current profile, when the installation has been migrated or has nothing to migrate.
// Otherwise nothing: the installation keeps using its own folder.
std::optional<ProfileLocation> InstallationProfile(const platform::Path& user_data);

// Whether the installation was migrated into a profile that the store still holds.
bool ReadMigrationRecord(const platform::Path& user_data, const ProfileStore& store);

InstallationFiles FindInstallationFiles(const platform::Path& user_data);

}  // namespace profile_store
