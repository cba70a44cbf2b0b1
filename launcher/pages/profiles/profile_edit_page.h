// The page that edits or deletes the current profile, or creates a new one.
#pragma once

#include "launcher/pages/profiles/profiles.h"

namespace launcher {

class ProfileEditPage final : public Feature {
 public:
  ProfileEditPage(App& app, Profiles& profiles);

  // Both open the page, unless the store is read-only.
  void EditCurrentProfile();
  void EditNewProfile();

 private:
  // What a button asked for. It is done once the page is drawn, since saving, creating and
  // deleting replace the profile and the picture that the drawing uses.
  enum class Action { kNone, kSave, kCancel, kDelete };

  void Draw(const ImRect& page);
  // Leaves the page when what it edits can no longer be changed, and refills the form when another
  // profile became current; false then, and nothing is drawn in this frame.
  bool FollowsTheStore();
  Action DrawForm(const ImRect& page);
  void Perform(Action action);
  void Open(std::string profile_id);
  void Leave(PageId page) { app_.SetPage(page, ActivatedWithoutMouse()); }
  void DrawPreview(const ImRect& page, const Texture& photo, const StoredProfile* current) const;
  void DrawFields(const ImRect& panel, const Texture& photo);
  Action DrawButtons(const ImRect& row);
  Action DrawDeleteButton(const ImRect& row);
  bool editing() const { return !profile_id_.empty(); }

  Profiles& profiles_;
  ProfileForm form_;
  std::string profile_id_;  // Empty for a new profile.
  PageId return_page_ = PageId::kProfiles;
  bool delete_armed_ = false;
};

}  // namespace launcher
