/*
 * Joins two TOML files into one list: a description with texts, points and icon names, and an
 * unlock file with times by achievement id. ReadTitleAchievements chooses the folder and the
 * profile, then ReadAchievements walks the description's entries, looks up each id among the
 * unlocks and adds to the totals as it goes. Filtered returns positions in that list rather than
 * copies, so they hold only while the list is unchanged.
 */
#include "launcher/profiles/achievement_list.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/identity.h"
#include "launcher/base/folders.h"
#include "platform/files.h"
#include "src/profile_store/installation.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/toml_file.h"

namespace launcher {
namespace {

using platform::Path;
using profile_store::IntegerOr;
using profile_store::kAchievementsFolder;
using profile_store::TextOr;

constexpr std::string_view kEnglish = "en";

std::string_view LanguageCode(Language language) {
  // By the console's language number.
  constexpr std::array<std::string_view, 13> kCodes = {
      "en", "en", "ja", "de", "fr", "es", "it", "ko", "zh-Hant", "pt", "zh-Hans", "pl", "ru"};
  const auto number = static_cast<size_t>(language);
  return number < kCodes.size() ? kCodes[number] : kEnglish;
}

std::string LocalizedText(const toml::table& achievement, std::string_view key,
                          std::string_view wanted, std::string_view fallback) {
  const toml::table* texts = achievement[key].as_table();
  if (!texts) return {};
  // Tried in order of preference; an empty string counts as found. If none of the three exists,
  // the loop below takes the first string in the table's key order: with only "de" and "fr"
  // present, a Japanese player gets "de".
  for (const std::string_view code : {wanted, fallback, kEnglish}) {
    if (const auto* text = (*texts)[code].as_string()) return text->get();
  }
  for (const auto& [code, value] : *texts) {
    if (const auto* text = value.as_string()) return text->get();
  }
  return {};
}

int64_t UnlockTime(const toml::table& unlocks, uint32_t id) {
  const toml::table* entry = unlocks["unlocked"][std::to_string(id)].as_table();
  if (!entry) return 0;
  const int64_t time = IntegerOr(*entry, "filetime");
  // The entry's presence is what unlocks. A time of 0 would read as locked, so it becomes
  // kUnknownTime.
  return time != 0 ? time : Achievement::kUnknownTime;
}

// A description may come from another launcher, and must not reach outside its folder.
std::optional<Image> LoadIcon(const Path& folder, std::string_view name) {
  if (name.empty()) return std::nullopt;
  // Normalized before the comparison so that inner ".." steps are resolved: in folder "a/b",
  // "x/../i.png" becomes "a/b/i.png" and is loaded, while "../c.png" becomes "a/c.png", is
  // "../c.png" relative to the folder, and is refused. An absolute name replaces the folder when
  // joined, and so meets the same test.
  const Path file = (folder / platform::PathFromUtf8(name)).lexically_normal();
  const Path relative = file.lexically_relative(folder.lexically_normal());
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  return LoadImageWic(file);
}

void Count(const Achievement& achievement, AchievementTotals& totals) {
  const auto points = static_cast<uint32_t>(achievement.gamerscore);
  ++totals.count;
  totals.gamerscore += points;
  if (!achievement.IsUnlocked()) return;
  ++totals.unlocked;
  totals.unlocked_gamerscore += points;
}

}  // namespace

std::optional<int64_t> Achievement::UnlockedAt() const {
  constexpr auto kEpoch = static_cast<int64_t>(platform::kFileTimeOfUnixEpoch);
  // Both 0 for locked and kUnknownTime lie far below the epoch, so one comparison covers them. The
  // division drops fractions: 25,000,000 units of 100 ns past the epoch give 2 s.
  if (unlock_time < kEpoch) return std::nullopt;
  return (unlock_time - kEpoch) / static_cast<int64_t>(platform::kFileTimeUnitsPerSecond);
}

float AchievementTotals::Fraction() const {
  if (gamerscore == 0) return 0;
  return static_cast<float>(unlocked_gamerscore) / static_cast<float>(gamerscore);
}

int AchievementTotals::Percent() const {
  if (gamerscore == 0) return 0;
  // The 100.0 makes this a floating-point division; lround then rounds halves up, so 335 of 1000
  // gives 34.
  return static_cast<int>(std::lround(100.0 * unlocked_gamerscore / gamerscore));
}

std::vector<size_t> AchievementList::Filtered(AchievementFilter filter) const {
  std::vector<size_t> indexes;
  // One pass for the unlocked, then one for the locked, each skipped by the opposite filter; kAll
  // runs both. Locked, unlocked, locked, unlocked gives 1, 3, 0, 2.
  for (const bool unlocked : {true, false}) {
    if (filter == (unlocked ? AchievementFilter::kLocked : AchievementFilter::kUnlocked)) continue;
    for (size_t i = 0; i < achievements.size(); ++i) {
      if (achievements[i].IsUnlocked() == unlocked) indexes.push_back(i);
    }
  }
  return indexes;
}

Path DescriptionFile(const Path& folder, uint32_t title_id) {
  return folder / (profile_store::TitleIdName(title_id) + ".info.toml");
}

Path AchievementsInfoFile(const Path& installation) {
  const Path beside = installation / "userdata" / kAchievementsFolder;
  if (platform::Exists(DescriptionFile(beside, common::kTitleId))) return beside;
  const Path fallback = FallbackDataFolder();
  const Path in_documents = fallback / kAchievementsFolder;
  // An empty fallback must not be searched, as the joined path would then be relative to the
  // current folder.
  const bool there =
      !fallback.empty() && platform::Exists(DescriptionFile(in_documents, common::kTitleId));
  // When neither folder has the description, the one beside the game is returned, so callers must
  // still check for the file.
  return there ? in_documents : beside;
}

std::optional<AchievementList> ReadAchievements(const Path& folder, uint32_t title_id,
                                                const Path& unlock_file, Language language) {
  const auto description = profile_store::ReadTomlFile(DescriptionFile(folder, title_id));
  // Points into the description, which has to stay alive through the loop. A missing array gives
  // no list, but an empty one gives an empty list.
  const toml::array* entries = description ? (*description)["achievements"].as_array() : nullptr;
  if (!entries) return std::nullopt;
  const std::string_view wanted = LanguageCode(language);
  const std::string fallback = TextOr(*description, "default_language", kEnglish);
  const toml::table unlocks = profile_store::ReadTomlFile(unlock_file).value_or({});

  AchievementList list;
  for (const toml::node& node : *entries) {
    const toml::table* entry = node.as_table();
    if (!entry) continue;
    const auto id = static_cast<uint32_t>(IntegerOr(*entry, "id"));
    list.achievements.push_back({
        .id = id,
        .gamerscore = static_cast<int32_t>(IntegerOr(*entry, "gamerscore")),
        .flags = static_cast<uint32_t>(IntegerOr(*entry, "flags")),
        .label = LocalizedText(*entry, "label", wanted, fallback),
        .description = LocalizedText(*entry, "description", wanted, fallback),
        .unachieved_description = LocalizedText(*entry, "unachieved_description", wanted, fallback),
        .unlock_time = UnlockTime(unlocks, id),
        .icon = LazyTexture(LoadIcon(folder, TextOr(*entry, "icon"))),
    });
    // Counted after the push, so the totals cover exactly the entries kept, without the nodes
    // skipped above.
    Count(list.achievements.back(), list.totals);
  }
  return list;
}

std::optional<AchievementList> ReadTitleAchievements(const Path& installation, Language language) {
  const Path folder = AchievementsInfoFile(installation);
  const auto profile = profile_store::InstallationProfile(ResolveUserDataFolder(installation));
  // Without a profile, the unlock file is looked for beside the description.
  const Path unlocks = profile ? profile->folder / kAchievementsFolder : folder;
  return ReadAchievements(folder, common::kTitleId,
                          unlocks / (std::string(common::kTitleIdText) + ".toml"), language);
}

}  // namespace launcher
