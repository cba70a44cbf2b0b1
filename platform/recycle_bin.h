#pragma once

#include <string_view>
#include <system_error>

#include "platform/native_window.h"
#include "platform/paths.h"

namespace platform {

// Moves a file or a whole folder to where the user can take it back from: the Recycle Bin, or the
// freedesktop trash. It never deletes for good: where the drive has no recycle bin, Windows asks
// the user first, over `owner` (null for no window), and a No leaves everything in place; where no
// trash can be made, nothing changes. Shows nothing else. On the owner's thread, when it has one.
[[nodiscard]] std::error_code MoveToRecycleBin(const Path& path, NativeWindow owner);

// Windows recycles a folder only when it can be renamed, which it tries under the folder's name
// followed by this and back. Such a folder whose own name is free was left by a process that ended
// between the two renames.
inline constexpr std::string_view kRecyclingTrialSuffix = ".recycling";

}  // namespace platform
