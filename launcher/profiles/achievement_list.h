// A game's achievements, from the description and the unlock file that the game program writes.
// Reading decodes every icon, so it belongs on a worker. Nothing is logged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/text/language.h"
#include "launcher/ui/lazy_texture.h"
#include "platform/paths.h"

namespace launcher {

struct Achievement {
  static constexpr uint32_t kShownWhileLocked = 1 << 3;
  static constexpr int64_t kUnknownTime = 1;

  uint32_t id = 0;
  int32_t gamerscore = 0;
  uint32_t flags = 0;
  std::string label;
  std::string description;
  std::string unachieved_description;
  int64_t unlock_time = 0;  // A platform::FileTime, kUnknownTime, or 0 while it is locked.
  LazyTexture icon;

  bool IsUnlocked() const { return unlock_time != 0; }
  bool IsSecretKind() const { return !(flags & kShownWhileLocked); }
  bool IsSecret() const { return IsSecretKind() && !IsUnlocked(); }
  // In Unix seconds; nothing while it is locked or when the time is unknown.
  std::optional<int64_t> UnlockedAt() const;
};

struct AchievementTotals {
  uint32_t count = 0;
  uint32_t unlocked = 0;
  uint32_t gamerscore = 0;
  uint32_t unlocked_gamerscore = 0;

  // Both are by gamerscore, and 0 when there is none to earn.
  float Fraction() const;
  int Percent() const;
};

enum class AchievementFilter { kAll, kUnlocked, kLocked };

struct AchievementList {
  std::vector<Achievement> achievements;  // In the file's order.
  AchievementTotals totals;

  // The indexes that pass, the unlocked ones first.
  std::vector<size_t> Filtered(AchievementFilter filter) const;
};

// The folder that holds this game's description file, or would.
platform::Path AchievementsInfoFile(const platform::Path& installation);
platform::Path DescriptionFile(const platform::Path& folder, uint32_t title_id);

// Nothing without a readable description. Without an unlock file, everything is locked.
std::optional<AchievementList> ReadAchievements(const platform::Path& folder, uint32_t title_id,
                                                const platform::Path& unlock_file,
                                                Language language);
// This game's, with the unlocks of whoever the installation plays as.
std::optional<AchievementList> ReadTitleAchievements(const platform::Path& installation,
                                                     Language language);

}  // namespace launcher
