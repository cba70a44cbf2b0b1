// The Profiles page: a card for each profile, and one that makes another.
#pragma once

#include <vector>

#include "launcher/pages/profiles/profile_edit_page.h"

namespace launcher {

// A card of the row, in the row's order; the card that creates a profile comes after them.
struct ProfileCard {
  const StoredProfile* profile = nullptr;  // None for a current profile that cannot be read.
  bool current = false;
  bool pressable = false;
};
std::vector<ProfileCard> ProfileCards(const profile_store::ProfileStore& store);

class ProfilesPage final : public Feature {
 public:
  ProfilesPage(App& app, Profiles& profiles, ProfileEditPage& editor);

 private:
  void Draw(const ImRect& page);
  // Returns whether the card was pressed.
  bool DrawProfileCard(const ProfileCard& card, const ImRect& rect);
  void DrawCreateCard(const ImRect& rect);
  void SetFooterHints();
  void DrawButtons(ImVec2 at);
  // Takes its own copy: a switch replaces the profiles that the card's id was read from.
  void Choose(std::string id);

  Profiles& profiles_;
  ProfileEditPage& editor_;
};

}  // namespace launcher
