#include "src/profile_store/playtime.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>

#include "common/replace_file.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/toml_file.h"

namespace profile_store {
namespace {

// Below the profile's folder.
platform::Path PlaytimeFile(uint32_t title_id) {
  return platform::Path(kGamesFolder) / (TitleIdName(title_id) + ".toml");
}

Playtime FromTable(const toml::table& table) {
  Playtime playtime;
  playtime.seconds = IntegerOr(table, "seconds");
  playtime.first = IntegerOr(table, "first");
  playtime.last = IntegerOr(table, "last");
  playtime.sessions = static_cast<int32_t>(IntegerOr(table, "sessions"));
  if (const toml::table* days = table.get_as<toml::table>("days")) {
    for (const auto& [day, value] : *days) {
      if (const auto seconds = TomlInteger(&value)) playtime.days.emplace(day.str(), *seconds);
    }
  }
  return playtime;
}

std::string ToText(const Playtime& playtime) {
  std::string text = fmt::format(
      "# The time played in this game with this profile, counted by its launcher.\n"
      "seconds = {}\n"
      "first = {}\n"
      "last = {}\n"
      "sessions = {}\n"
      "\n"
      "[days]\n",
      playtime.seconds, playtime.first, playtime.last, playtime.sessions);
  for (const auto& [day, seconds] : playtime.days) {
    text += fmt::format("{} = {}\n", TomlQuote(day), seconds);
  }
  return text;
}

// By the calendar rather than by adding 24 hours: a day may have 23 or 25.
std::optional<int64_t> NextLocalMidnight(int64_t time) {
  auto local = platform::ToLocalTime(time);
  if (!local) return std::nullopt;
  ++local->tm_mday;
  local->tm_hour = local->tm_min = local->tm_sec = 0;
  local->tm_isdst = -1;
  const int64_t midnight = std::mktime(&*local);
  if (midnight <= time) return std::nullopt;
  return midnight;
}

// A count that has reached its type's limit, as one edited by hand may, stays there instead of
// wrapping round: the file is still sound, and the rest of what it holds is kept.
template <typename Count>
void AddSaturating(Count& count, Count amount) {
  if (__builtin_add_overflow(count, amount, &count)) {
    count = amount > 0 ? std::numeric_limits<Count>::max() : std::numeric_limits<Count>::min();
  }
}

void AddSpan(Playtime& playtime, int64_t start, int64_t end) {
  for (int64_t time = start; time < end;) {
    const int64_t piece_end = std::min(NextLocalMidnight(time).value_or(end), end);
    AddSaturating(playtime.days[platform::FormatLocalTime(time, "%Y-%m-%d")], piece_end - time);
    time = piece_end;
  }
  AddSaturating(playtime.seconds, end - start);
  if (playtime.first == 0) playtime.first = start;
  playtime.last = std::max(playtime.last, end);
}

// "<name>.damaged", or with a number when an earlier one lies there: each keeps its hours.
std::optional<platform::Path> KeepDamaged(const platform::Path& file) {
  const auto bytes = platform::ReadFileBytes(file);
  if (!bytes) return std::nullopt;
  platform::Path kept = platform::Path(file) += platform::PathFromUtf8(".damaged");
  for (int number = 2; platform::Exists(kept); ++number) {
    kept = platform::Path(file) += platform::PathFromUtf8(fmt::format(".damaged-{}", number));
  }
  if (common::ReplaceFile(kept, *bytes)) return std::nullopt;
  return kept;
}

}  // namespace

platform::Path PlaytimePath(const platform::Path& profile_folder, uint32_t title_id) {
  return profile_folder / PlaytimeFile(title_id);
}

Playtime ReadPlaytime(const platform::Path& file) {
  return FromTable(ReadTomlFile(file).value_or({}));
}

bool WritePlaytime(const platform::Path& profile_folder, uint32_t title_id, int64_t start,
                   int64_t end, bool new_session, platform::Path* kept_damaged) {
  if (start >= end || profile_folder.empty()) return false;
  const platform::Path file = PlaytimePath(profile_folder, title_id);
  const auto table = ReadTomlFile(file);
  // A file that merely cannot be opened now still holds the player's hours.
  if (!table && !platform::IsMissing(table.error()) && table.error() != kNotToml) return false;
  if (!table && table.error() == kNotToml) {
    // Its hours may yet be had by hand, but not once it is replaced.
    const auto kept = KeepDamaged(file);
    if (!kept) return false;
    if (kept_damaged) *kept_damaged = *kept;
  }

  Playtime playtime = table ? FromTable(*table) : Playtime();
  AddSpan(playtime, start, end);
  if (new_session) AddSaturating(playtime.sessions, int32_t{1});
  return WriteProfileFile(profile_folder, PlaytimeFile(title_id), ToText(playtime));
}

}  // namespace profile_store
