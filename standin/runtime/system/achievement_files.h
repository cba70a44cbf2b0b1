// The files through which a launcher learns of a title's achievements.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>

#include "standin/runtime/system/title_resources.h"

namespace qor::system {

// Writes <TITLEID>.info.toml, and the icons and title.png in the subfolder <TITLEID>. Files that
// are up to date are left alone.
[[nodiscard]] std::error_code WriteAchievementDescriptions(const std::filesystem::path& folder,
                                                           uint32_t title_id,
                                                           const TitleResources& resources);

// Unlock times by achievement id.
std::map<uint32_t, uint64_t> ReadUnlocks(const std::filesystem::path& file);
// Adds to the file, keeping whatever else it holds. An unreadable file is left alone.
[[nodiscard]] std::error_code RecordUnlock(const std::filesystem::path& file, uint32_t id,
                                           uint64_t time);

}  // namespace qor::system
