// The two cards that lie over the pages until they are answered: the first profile, and which saves
// to keep. Neither can be dismissed.
#pragma once

#include "launcher/app/window_layout.h"
#include "launcher/pages/profiles/profiles.h"

namespace launcher {

class ProfilePicker final : public Feature {
 public:
  ProfilePicker(App& app, Profiles& profiles) : Feature(app), profiles_(profiles) {}

  void OnPagesOpened() override;
  void DrawOverlay() override;

 private:
  void DrawCreateProfile(const Modal& modal);
  void DrawCreateButton(const ImRect& inner);
  void DrawSavesChoice(const Modal& modal);

  Profiles& profiles_;
  ProfileForm form_;
};

}  // namespace launcher
