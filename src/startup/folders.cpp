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
  if (!QOR_FLAG(user_data_root).empty() || !common::CanWriteIn(folder, ".write_test")) return;
  user_data_root = folder;
  if (QOR_FLAG(cache_root).empty()) cache_root = folder / "cache";
}

void ResolveProfileRoot(const Path& user_data_root) {
  if (!QOR_FLAG(profile_root).empty()) return;
  const auto profile = profile_store::InstallationProfile(user_data_root);
  if (!profile) return;
  FLAGS_profile_root_storage_().Set(platform::Utf8FromPath(profile->folder));
  if (QOR_FLAG(profile_name).empty()) FLAGS_profile_name_storage_().Set(profile->name);
}

}  // namespace halvorn
