#pragma once

#include <system_error>

#include "platform/paths.h"

namespace platform {

// Moves a file or a whole folder to where the user can take it back from: the Recycle Bin, or the
// freedesktop trash. Asks nothing and shows nothing.
[[nodiscard]] std::error_code MoveToRecycleBin(const Path& path);

}  // namespace platform
