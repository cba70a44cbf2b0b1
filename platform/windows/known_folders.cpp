/*
 * Looks up per-user folders and the system's package installer program, giving an empty path when
 * a lookup fails.
 */
#include "platform/known_folders.h"

#include <windows.h>

#include <shlobj.h>

namespace platform {
namespace {

Path FolderPath(const KNOWNFOLDERID& id) {
  PWSTR text = nullptr;
  const bool found = SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &text));
  const Path path = found ? Path(text) : Path();
  // Needed even after a failure; null is allowed.
  CoTaskMemFree(text);
  return path;
}

}  // namespace

Path UserFolder(KnownFolder folder) {
  return FolderPath(folder == KnownFolder::kDocuments ? FOLDERID_Documents
                                                      : FOLDERID_RoamingAppData);
}

Path PackageInstallerProgram() {
  const Path system = FolderPath(FOLDERID_System);
  // Without this check a failure would give the relative path "msiexec.exe".
  return system.empty() ? system : system / "msiexec.exe";
}

}  // namespace platform
