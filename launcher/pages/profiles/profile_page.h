// The Profile page: the current profile above its summary or its games.
#pragma once

#include "launcher/pages/profiles/profile_edit_page.h"

namespace launcher {

class ProfilePage final : public Feature {
 public:
  ProfilePage(App& app, Profiles& profiles, ProfileEditPage& editor);

 private:
  void Draw(const ImRect& page);
  // Returns the left edge of what it drew.
  float DrawSectionTabs(ImVec2 right_middle);
  void DrawIdentity(ImVec2 corner, float right);

  Profiles& profiles_;
  ProfileEditPage& editor_;
};

}  // namespace launcher
