// The folder rules that the game and the launcher share.
#pragma once

#include <string>
#include <string_view>

#include "platform/paths.h"

namespace common {

// A folder's path in a form for comparing: resolved, in lower case, with '/' between its names and
// at its end. A folder is another one, or lies inside it, when its key starts with the other's.
// Empty when the path cannot be resolved.
std::wstring PathKey(const platform::Path& folder);

// `installation`/assets when it holds the game's executable; else, for a program that runs from
// inside the source tree it was built from, that tree's assets folder when it holds the game; else
// empty. `installation` is the program's own folder.
platform::Path FindGameDataRoot(const platform::Path& installation);

// Creates `folder` with its parents and tells whether the file `probe` can be made in it. The
// probe is removed again; a failure to create the folder or to remove the probe is ignored.
bool CanWriteIn(const platform::Path& folder, std::string_view probe);

}  // namespace common
