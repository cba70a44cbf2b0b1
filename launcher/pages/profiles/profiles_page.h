// The Profiles page: a card for each profile, and one that makes another.
#pragma once

#include "launcher/pages/profiles/profile_edit_page.h"

namespace launcher {

class ProfilesPage final : public Feature {
 public:
  ProfilesPage(App& app, Profiles& profiles, ProfileEditPage& editor);

 private:
  void Draw(const ImRect& page);
  // Returns whether the card was pressed.
  bool DrawProfileCard(const StoredProfile& profile, const ImRect& rect);
  void DrawCreateCard(const ImRect& rect);
  void DrawButtons(ImVec2 at);
  void Choose(const std::string& id);

  Profiles& profiles_;
  ProfileEditPage& editor_;
};

}  // namespace launcher
