// Black bars at the sides of an ultrawide output, over whatever was made for 16:9: the menus, the
// loading screens and the videos.
#pragma once

#include <memory>

#include "qor/ui/imgui_drawer.h"

namespace halvorn {

// Null without a drawer.
std::unique_ptr<qor::ui::ImGuiDialog> CreateMenuBarsDialog(qor::ui::ImGuiDrawer* drawer);

}  // namespace halvorn
