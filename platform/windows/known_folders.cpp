#include "platform/known_folders.h"

#include <windows.h>

#include <shlobj.h>

namespace platform {

Path UserFolder(KnownFolder folder) {
  const KNOWNFOLDERID& id =
      folder == KnownFolder::kDocuments ? FOLDERID_Documents : FOLDERID_RoamingAppData;
  PWSTR text = nullptr;
  const bool found = SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &text));
  const Path path = found ? Path(text) : Path();
  CoTaskMemFree(text);
  return path;
}

}  // namespace platform
