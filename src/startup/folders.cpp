/*
 * Fills in the data, user and profile folders at startup, with flags that are already set taking
 * precedence over what is found here.
 */
#include "src/startup/folders.h"

#include "common/folders.h"
#include "qor/path_flags.h"
#include "src/profile_store/installation.h"

namespace halvorn {

using platform::Path;

Path FindGameDataRoot(const Path& installation) {
  const Path found = common::FindGameDataRoot(installation);
  return found.empty() ? installation / "assets" : found;
}

void ResolveUserDataRoots(const Path& installation, Path& user_data_root, Path& cache_root) {
  const Path folder = installation / "userdata";
  // Returning here leaves both roots as the caller passed them.
  if (!FLAGS_user_data_root_storage_().empty() || !common::CanWriteIn(folder, ".write_test")) return;
  user_data_root = folder;
  // A cache folder that was named by flag stays, even when the user data moves.
  if (FLAGS_cache_root_storage_().empty()) cache_root = folder / "cache";
}

void ResolveProfileRoot(const Path& user_data_root) {
  if (!FLAGS_profile_root_storage_().empty()) return;
  const auto profile = profile_store::InstallationProfile(user_data_root);
  if (!profile) return;
  FLAGS_profile_root_storage_() = platform::Utf8FromPath(profile->folder);
  // A name given by flag is kept beside the stored profile's folder.
  if (FLAGS_profile_name_storage_().empty()) FLAGS_profile_name_storage_() = profile->name;
}

}  // namespace halvorn
