/*
 * Draws two black rectangles over the sides of an output wider than the console's, behind all
 * ImGui windows. OnDraw checks the song state and the flag anew each time, so the bars come and go
 * without a restart.
 */
#include "src/hooks/menu_bars.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "qorlith-sdk/src/base/flags.h"
#include "src/hooks/widescreen.h"

namespace halvorn {
namespace {

QOR_DEFINE_BOOL(halvorn_menu_bars, true, "Halvorn",
                "With ultrawide: black bars at the sides outside a song (the menus, the loading "
                "screens and the videos were made for 16:9); in a song the stage fills the screen");

class MenuBarsDialog final : public qor::ui::ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;

  bool TakesInput() const override { return false; }
  void OnShow() override {}
  void OnDisplayResized() override {}

  void OnDraw(ImGuiIO& io) override {
    const double factor = AspectFactor();
    // In a song the bars appear only while an overlay is showing.
    if (factor <= 1 || !QOR_FLAG(halvorn_menu_bars) || (InSong() && !OverlayShowing())) return;

    const auto [width, height] = io.DisplaySize;
    // The picture is limited by the window's width or height, whichever is tighter. At 2560x1080
    // with a factor of 4/3 the 16:9 part is 1920 wide, leaving bars of 320.
    const double visible =
        std::min<double>(width / (factor * kConsoleAspect), height) * kConsoleAspect;
    const auto bar = static_cast<float>(std::floor((width - visible) / 2));
    if (bar <= 0) return;
    ImDrawList& behind_all_windows = *ImGui::GetBackgroundDrawList();
    behind_all_windows.AddRectFilled({0, 0}, {bar, height}, IM_COL32_BLACK);
    behind_all_windows.AddRectFilled({width - bar, 0}, {width, height}, IM_COL32_BLACK);
  }
};

}  // namespace

std::unique_ptr<qor::ui::ImGuiDialog> CreateMenuBarsDialog(qor::ui::ImGuiDrawer* drawer) {
  return drawer ? std::make_unique<MenuBarsDialog>(drawer) : nullptr;
}

}  // namespace halvorn
