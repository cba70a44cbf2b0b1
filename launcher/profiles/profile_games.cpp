/*
 * Reads the store's games, joins each with the current profile's achievements and play time, and
 * sums them up. The list of games comes first, because the gamerscore of the profiles and the
 * statistics are both computed from it. For streaks and the week, the play time of all games is
 * pooled into one calendar of days.
 */
#include "launcher/profiles/profile_games.h"

#include <algorithm>
#include <ranges>

#include "common/identity.h"
#include "common/strings.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "src/profile_store/achievements.h"

namespace launcher {
namespace {

using profile_store::StoredProfile;
using profile_store::UnlockStatePath;
using std::chrono::days;
using std::chrono::sys_days;

// From "2024-03-05".
std::optional<sys_days> ParseDay(std::string_view text) {
  const std::vector<std::string_view> parts = common::Split(text, '-');
  if (parts.size() != 3) return std::nullopt;
  const auto year = common::ParseInteger<int16_t>(parts[0]);
  const auto month = common::ParseInteger<uint8_t>(parts[1]);
  const auto day = common::ParseInteger<uint8_t>(parts[2]);
  // One unreadable part makes the whole day unknown: SecondsByDay then skips it, and
  // ReadProfileGames puts another day in its place.
  if (!year || !month || !day) return std::nullopt;
  return sys_days(std::chrono::year(*year) / *month / *day);
}

// Games played on the same day are added up: 600 s and 300 s give 900 s. Only positive times
// enter, so a day in the map is a day played, which the streaks rely on.
std::map<sys_days, int64_t> SecondsByDay(std::span<const ProfileGame> games) {
  std::map<sys_days, int64_t> played;
  for (const ProfileGame& game : games) {
    for (const auto& [date, seconds] : game.playtime.days) {
      const auto day = ParseDay(date);
      if (day && seconds > 0) played[*day] += seconds;
    }
  }
  return played;
}

void AddCalendar(const std::map<sys_days, int64_t>& played, sys_days today, ProfileStats& stats) {
  // A day without play so far does not end the streak. With the 3rd, 4th and 5th played and today
  // the 6th, counting starts at the 5th and stops at the 2nd, giving 3.
  const sys_days streak_end = played.contains(today) ? today : today - days(1);
  while (played.contains(streak_end - days(stats.current_streak))) ++stats.current_streak;
  int run = 0;
  std::optional<sys_days> previous;
  for (const sys_days day : std::views::keys(played)) {
    // The keys ascend, so a gap shows between neighbours: the 1st, 2nd and 4th give runs of 1, 2
    // and 1.
    run = previous && day - *previous == days(1) ? run + 1 : 1;
    stats.longest_streak = std::max(stats.longest_streak, run);
    previous = day;
  }

  // The difference of two weekdays wraps into 0 to 6, so Sunday minus Monday is 6 and `day` below
  // starts at this week's Monday.
  const days since_monday = std::chrono::weekday(today) - std::chrono::Monday;
  stats.today_index = static_cast<size_t>(since_monday.count());
  sys_days day = today - since_monday;
  for (int64_t& seconds : stats.week_seconds) {
    if (const auto found = played.find(day); found != played.end()) seconds = found->second;
    stats.week_total += seconds;
    day += days(1);
  }
}

// The achievement lists were read for the current profile, so only their ids and scores are used
// here. What is unlocked comes from the file of `profile`.
uint32_t UnlockedGamerscore(const StoredProfile& profile, std::span<const ProfileGame> games) {
  uint32_t sum = 0;
  for (const ProfileGame& game : games) {
    if (!game.title_achievements) continue;
    const auto unlocked =
        profile_store::ReadUnlockState(UnlockStatePath(profile, game.entry.title_id));
    for (const Achievement& achievement : game.title_achievements->achievements) {
      if (unlocked.contains(achievement.id)) sum += static_cast<uint32_t>(achievement.gamerscore);
    }
  }
  return sum;
}

}  // namespace

ProfileGamesRead ReadProfileGames(const profile_store::ProfileStore& store, Language language) {
  if (!store.CurrentProfile()) return {};
  const StoredProfile& current = *store.CurrentProfile();
  ProfileGamesRead read;
  for (const profile_store::GameEntry& entry : profile_store::ReadGameEntries(store.root)) {
    const uint32_t title = entry.title_id;
    read.games.push_back({
        .entry = entry,
        .title_achievements = ReadAchievements(store.GameAchievementsFolder(title), title,
                                               UnlockStatePath(current, title), language),
        .playtime = profile_store::ReadPlaytime(profile_store::PlaytimePath(current.folder, title)),
        .icon = LazyTexture(entry.icon_path.empty() ? std::nullopt : LoadImageWic(entry.icon_path)),
        .this_game = title == common::kTitleId,
        .launcher_present = !entry.launcher.empty() && platform::IsFile(entry.launcher),
    });
  }
  // `this_game` decides first and `seen` orders the rest, larger values first. Equal pairs keep
  // the order in which they were read.
  std::ranges::stable_sort(read.games, std::greater(), [](const ProfileGame& game) {
    return std::pair(game.this_game, game.entry.seen);
  });
  for (const StoredProfile& profile : store.profiles) {
    read.gamerscore_by_profile[profile.id] = UnlockedGamerscore(profile, read.games);
  }
  const auto today = ParseDay(platform::FormatLocalTime(platform::UnixNow(), "%Y-%m-%d"));
  // Should the date not parse, 1970-01-01 takes its place; that affects the current streak and the
  // week, not the totals.
  read.stats = SumProfileGames(read.games, today.value_or(sys_days()));
  return read;
}

ProfileStats SumProfileGames(std::span<const ProfileGame> games, sys_days today) {
  ProfileStats stats;
  int percent_sum = 0;
  int scored_games = 0;
  for (const ProfileGame& game : games) {
    const AchievementTotals totals = game.totals();
    stats.totals.count += totals.count;
    stats.totals.unlocked += totals.unlocked;
    stats.totals.gamerscore += totals.gamerscore;
    stats.totals.unlocked_gamerscore += totals.unlocked_gamerscore;
    percent_sum += totals.Percent();
    if (totals.gamerscore > 0) ++scored_games;
    stats.total_seconds += game.playtime.seconds;
    if (game.playtime.seconds > 0) ++stats.games_played;
  }
  // The division drops the fraction: two games at 50 and 25 percent average 37.
  if (scored_games > 0) stats.average_completion = percent_sum / scored_games;
  AddCalendar(SecondsByDay(games), today, stats);
  return stats;
}

}  // namespace launcher
