// One game of the current profile, with the achievements that can be pinned to the showcase.
#pragma once

#include "launcher/pages/profiles/profiles.h"

namespace launcher {

class ProfileGamePage final : public Feature {
 public:
  ProfileGamePage(App& app, Profiles& profiles);

 private:
  void Draw(const ImRect& page);
  void DrawHeading(const ImRect& area, const ProfileGame& game);
  void DrawList(const ImRect& area, const ProfileGame& game);
  void DrawAchievementCard(const ImRect& rect, const Achievement& achievement, ShowcaseKey key);
  void GoBack(bool focus_first_item);

  Profiles& profiles_;
  size_t filter_ = 0;
};

}  // namespace launcher
