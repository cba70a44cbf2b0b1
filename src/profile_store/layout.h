#pragma once

// The names of folders and files that more than one part of the store must agree on.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace profile_store {

// In the store's root, and in each profile's folder.
inline constexpr std::string_view kGamesFolder = "games";

// In an installation's user data folder, and in each profile's folder. The saves' folder is named
// after the one console account that the runtime signs in.
inline constexpr std::string_view kSavesFolder = "B13EBABEBABEBABE";
inline constexpr std::string_view kAchievementsFolder = "achievements";
inline constexpr std::string_view kSettingsFolder = "profile";  // Below a title id's folder.

// In an installation's user data folder.
inline constexpr std::string_view kMigrationRecordFile = "profile_migration.toml";
inline constexpr std::string_view kMigrationNoteFile = "SAVES MOVED.txt";
// Which folders each profile held of its own before the migration first copied into it.
inline constexpr std::string_view kMigrationStartFile = "profile_migration_start.toml";

// Eight upper-case hexadecimal digits.
std::string TitleIdName(uint32_t title_id);
// Eight hexadecimal digits of either case.
bool IsTitleIdFolderName(const platform::Path& name);

// Where the store keeps what all profiles share of a game.
platform::Path GameFolder(const platform::Path& root, uint32_t title_id);

}  // namespace profile_store
