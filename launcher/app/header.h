// The band at the top of the window: the game's picture and name, the tabs (or the steps of the
// first run), the donation button and the current profile's avatar.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>

#include "launcher/disc/install_flow.h"
#include "launcher/ui/texture.h"

namespace launcher {

class App;

// The features that know these things keep the fields up to date.
struct Header {
  struct Avatar {
    std::function<void(const ImRect& rect)> draw;
    // The avatar, or the View action, was pressed.
    std::function<void(bool focus_first_item)> open;
  };

  Texture title_texture;
  std::optional<Avatar> avatar;  // While there is a current profile.
  bool update_available = false;
  InstallStep install_step = InstallStep::kWelcome;

  void Draw(App& app) const;
  // The title picture, or the pick on the accent while there is none.
  void DrawTitleIcon(const ImRect& rect, float icon_size) const;
};

}  // namespace launcher
