#pragma once

#include <string_view>

#include "platform/files.h"

namespace common {

// Finds a file or folder of the game below `root` as the console would: without regard to letter
// case, and with either kind of slash. An exact match wins. A path with a ".." or a ':' in it
// counts as missing, so the result never leaves `root`.
platform::Result<platform::Path> FindGameFile(const platform::Path& root,
                                              std::string_view relative_path);

}  // namespace common
