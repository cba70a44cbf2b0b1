#pragma once

#include <string>

#include "platform/paths.h"

namespace launcher {

// A folder's path in a form for comparing: resolved, in lower case, with '/' between its names and
// at its end. A folder is another one, or lies inside it, when its key starts with the other's.
// Empty when the path cannot be resolved.
std::wstring PathKey(const platform::Path& folder);

}  // namespace launcher
