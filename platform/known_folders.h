#pragma once

// The folders that the system sets aside for the current user.

#include "platform/paths.h"

namespace platform {

enum class KnownFolder {
  kApplicationData,  // The roaming one on Windows; $XDG_DATA_HOME on POSIX.
  kDocuments,
};

// Empty if the system will not tell. The folder is not created.
Path UserFolder(KnownFolder folder);

// The full path of the system's program for ".msi" packages; empty on POSIX, which has none.
Path PackageInstallerProgram();

}  // namespace platform
