#pragma once

#include <string_view>

namespace launcher {

// The version of the launcher itself, which the whole family shares. The game's is
// common::kVersion.
inline constexpr std::string_view kLauncherFileVersion = "3.39.0";

}  // namespace launcher
