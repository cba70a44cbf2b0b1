#include "src/startup/folders.h"

#include <algorithm>

#include "common/game_files.h"
#include "common/strings.h"
#include "qor/path_flags.h"
#include "src/profile_store/installation.h"

namespace halvorn {
namespace {

using platform::Path;

bool HoldsTheGame(const Path& folder) {
  return static_cast<bool>(common::FindGameFile(folder, "default.xex"));
}

// A text that begins with another folder's exactly when this folder lies inside that one.
std::string Normalised(const Path& folder) {
  std::error_code ignored;
  std::string text = common::ToLower(platform::ToUtf8(weakly_canonical(folder, ignored)));
  std::ranges::replace(text, '\\', '/');
  if (!text.ends_with('/')) text += '/';
  return text;
}

bool CanWriteTo(const Path& folder) {
  const Path probe = folder / ".write_test";
  (void)platform::CreateFolders(folder);
  if (!platform::File::Open(probe, platform::File::Mode::kCreate)) return false;
  (void)platform::Remove(probe);
  return true;
}

}  // namespace

Path FindGameDataRoot(const Path& installation) {
  const Path own_assets = installation / "assets";
  const Path source_assets = platform::PathFromUtf8(HALVORN_SOURCE_ASSETS);
  if (HoldsTheGame(own_assets) || source_assets.empty()) return own_assets;
  const std::string source_root = Normalised(source_assets.parent_path());
  const bool in_source_tree =
      source_root != "/" && Normalised(installation).starts_with(source_root);
  return in_source_tree && HoldsTheGame(source_assets) ? source_assets : own_assets;
}

void ResolveUserDataRoots(const Path& installation, Path& user_data_root, Path& cache_root) {
  const Path folder = installation / "userdata";
  if (!QOR_FLAG(user_data_root).empty() || !CanWriteTo(folder)) return;
  user_data_root = folder;
  if (QOR_FLAG(cache_root).empty()) cache_root = folder / "cache";
}

void ResolveProfileRoot(const Path& user_data_root) {
  if (!QOR_FLAG(profile_root).empty()) return;
  const auto profile = profile_store::InstallationProfile(user_data_root);
  if (!profile) return;
  FLAGS_profile_root_storage_().Set(platform::ToUtf8(profile->folder));
  if (QOR_FLAG(profile_name).empty()) FLAGS_profile_name_storage_().Set(profile->name);
}

}  // namespace halvorn
