// Keeps this game's achievements and its title picture read: for the Achievements page, the Play
// page, the header and the profile store.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "launcher/app/app.h"
#include "launcher/profiles/achievement_list.h"
#include "launcher/profiles/achievements_cache.h"

namespace launcher {

class AchievementsFeature final : public Feature {
 public:
  explicit AchievementsFeature(App& app) : Feature(app) {}

  // Reads again, and first has the game program write the files if there are none.
  void LoadAchievements();
  bool achievements_requested() const { return achievements_requested_; }

  // Empty until one has been read.
  const AchievementList& list() const { return list_; }
  // The picture's file; empty while there is none.
  const std::vector<uint8_t>& title_image() const { return title_image_; }

  // Called after each reading.
  std::function<void()> on_read;

  void OnPagesOpened() override { LoadAchievements(); }
  void OnLanguageChanged() override;
  void OnGameExited() override { LoadAchievements(); }

 private:
  struct AchievementsRead {
    std::optional<AchievementList> list;
    std::optional<TitleImage> title;
  };

  static AchievementsRead Read(const platform::Path& folder, Language language, bool need_picture);
  void Take(AchievementsRead read);

  AchievementList list_;
  std::vector<uint8_t> title_image_;
  bool achievements_requested_ = false;
  Task<AchievementsRead> achievements_task_{app_.tasks, TaskSlot::kAchievements};
};

}  // namespace launcher
