/*
 * Finds the folder that holds the game's data and tests whether a folder can be written in.
 * Whether one folder lies inside another is decided by comparing their keys as text.
 */
#include "common/folders.h"

#include <cwctype>

#include "common/game_files.h"
#include "common/utf8.h"
#include "platform/files.h"

namespace common {
namespace {

using platform::Path;

bool HoldsTheGame(const Path& folder) {
  return static_cast<bool>(FindGameFile(folder, "default.xex"));
}

bool IsInside(const Path& folder, const Path& root) {
  const std::wstring root_key = PathKey(root);
  // Shorter keys are none at all or the file system's root, which every folder lies inside.
  return root_key.size() >= 2 && PathKey(folder).starts_with(root_key);
}

}  // namespace

std::wstring PathKey(const Path& folder) {
  std::error_code error;
  // weakly_canonical also accepts a path whose last parts do not exist yet.
  const Path resolved = std::filesystem::weakly_canonical(folder, error);
  if (error) return {};

  std::wstring key;
  for (const char16_t unit : Utf8ToUtf16(platform::Utf8FromPath(resolved))) {
    key += unit == u'\\' ? L'/' : static_cast<wchar_t>(std::towlower(unit));
  }
  // The closing slash makes prefixes end at whole names: "/games/hal/" does not start
  // "/games/halvorn/", as "/games/hal" would.
  if (!key.empty() && !key.ends_with(L'/')) key += L'/';
  return key;
}

Path FindGameDataRoot(const Path& installation) {
  const Path own_assets = installation / "assets";
  if (HoldsTheGame(own_assets)) return own_assets;
  const Path source_assets = platform::PathFromUtf8(HALVORN_SOURCE_ASSETS);
  if (source_assets.empty() || !IsInside(installation, source_assets.parent_path())) return {};
  return HoldsTheGame(source_assets) ? source_assets : Path();
}

// A file that already bears the probe's name is removed as well, so the name must be one that
// nothing else uses.
bool CanWriteIn(const Path& folder, std::string_view probe) {
  (void)platform::CreateFolders(folder);
  const Path file = folder / platform::PathFromUtf8(probe);
  if (!platform::File::Open(file, platform::File::Mode::kCreate)) return false;
  (void)platform::Remove(file);
  return true;
}

}  // namespace common
