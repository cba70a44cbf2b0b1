// Every game of the profile store as the current profile sees it, and what the games add up to.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/profiles/achievement_list.h"
#include "src/profile_store/game_records.h"
#include "src/profile_store/playtime.h"
#include "src/profile_store/profile_store.h"

namespace launcher {

struct ProfileGame {
  profile_store::GameEntry entry;
  std::optional<AchievementList> title_achievements;
  profile_store::Playtime playtime;
  LazyTexture icon;
  bool this_game = false;
  bool launcher_present = false;

  AchievementTotals totals() const {
    return title_achievements ? title_achievements->totals : AchievementTotals{};
  }
};

struct ProfileStats {
  static constexpr size_t kDaysInWeek = 7;

  AchievementTotals totals;
  int average_completion = 0;  // In percent, over the games that have gamerscore to earn.
  int64_t total_seconds = 0;
  uint32_t games_played = 0;
  int current_streak = 0;                              // Days in a row, up to today or yesterday.
  int longest_streak = 0;                              // Days in a row, at any time.
  std::array<int64_t, kDaysInWeek> week_seconds = {};  // Monday first.
  int64_t week_total = 0;
  size_t today_index = 0;
};

struct ProfileGamesRead {
  std::vector<ProfileGame> games;  // This launcher's first, then the one seen last.
  std::map<std::string, uint32_t> gamerscore_by_profile;
  ProfileStats stats;
};

// For a worker. Nothing without a current profile.
ProfileGamesRead ReadProfileGames(const profile_store::ProfileStore& store, Language language);

// `today` is the local date.
ProfileStats SumProfileGames(std::span<const ProfileGame> games, std::chrono::sys_days today);

// Experience is unlocked gamerscore.
inline constexpr uint32_t kExperiencePerLevel = 100;
constexpr uint32_t LevelOf(uint32_t experience) {
  return experience / kExperiencePerLevel + 1;
}

}  // namespace launcher
