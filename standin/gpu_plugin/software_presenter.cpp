/*
 * Builds each picture for the window in memory and hands it over finished. Paint fits canvas_ to
 * the window, clears it, lets the ImGui drawer add the dialogs and then shows the pixels; clearing
 * any later would wipe the dialogs. A drawer from CreateImmediateDrawer holds a reference to the
 * same canvas_, so it must not outlive the presenter.
 */
#include "standin/gpu_plugin/software_presenter.h"

#include <imgui.h>

#include <algorithm>

#include "standin/runtime/base/own_flags.h"
#include "qor/ui/window.h"

namespace qor::gpu {
namespace {

QOR_DEFINE_BOOL(present_letterbox, true, "GPU",
                "Keep the picture at 16:9 between black bars; false: stretch it over the window");

// The launcher sets these for the SDK's Direct3D 12 and Vulkan presenters. This one hands the
// window finished pixels, so it has no present mode to choose.
QOR_DEFINE_BOOL(d3d12_allow_variable_refresh_rate_and_tearing, false, "GPU",
                "Direct3D 12 presents without V-Sync may tear (unused by this plug-in)");
QOR_DEFINE_BOOL(vulkan_allow_present_mode_immediate, false, "GPU",
                "Vulkan may present at once, tearing (unused by this plug-in)");
QOR_DEFINE_BOOL(vulkan_allow_present_mode_fifo_relaxed, false, "GPU",
                "Vulkan may present a late frame at once (unused by this plug-in)");

constexpr uint32_t kClearColor = 0x182030;
constexpr uint32_t kBarColor = 0x000000;
constexpr char kNotice[] =
    "Only Kestrane draws in this build: choose it in the launcher, or start with --kestrane=true.";

class NoticeDialog final : public ui::ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;

  bool TakesInput() const override { return false; }

  void OnDraw(ImGuiIO& io) override {
    // Half of the space left over on each axis centres the text; in a window narrower than the
    // text, x turns negative and both ends are cut alike.
    const ImVec2 corner = (io.DisplaySize - ImGui::CalcTextSize(kNotice)) / 2;
    ImGui::GetBackgroundDrawList()->AddText(corner, ImGui::GetColorU32(ImGuiCol_Text), kNotice);
  }
};

void Clear(Canvas& canvas) {
  int width = canvas.width;
  int height = canvas.height;
  // Each side is limited by the other, so at most one of them shrinks: 1920x1200 keeps its width
  // and gets a height of 1080, which leaves 60 rows of bar above and below.
  if (QOR_FLAG(present_letterbox)) {
    width = std::min(width, canvas.height * 16 / 9);
    height = std::min(height, canvas.width * 9 / 16);
  }
  // Starting from bars everywhere means that only the picture's own rows need filling below.
  canvas.pixels.assign(static_cast<size_t>(canvas.width) * canvas.height, kBarColor);
  const size_t left = (canvas.width - width) / 2;
  const size_t top = (canvas.height - height) / 2;
  for (size_t row = top; row < top + height; ++row) {
    std::fill_n(canvas.pixels.begin() + row * canvas.width + left, width, kClearColor);
  }
}

}  // namespace

void SoftwarePresenter::Paint(ui::Window& window) {
  const ui::Window::Size size = window.pixel_size();
  canvas_.width = static_cast<int>(size.width);
  canvas_.height = static_cast<int>(size.height);
  Clear(canvas_);
  ui::UIDrawContext context = {this, size.width, size.height};
  if (drawer_) drawer_->Draw(context);
  window.ShowPixels(canvas_.pixels, size);
}

void SoftwarePresenter::SetUIDrawer(ui::ImGuiDrawer* drawer) {
  drawer_ = drawer;
  // Without a drawer the notice goes too, as it was made for that drawer.
  notice_ = drawer ? std::make_unique<NoticeDialog>(drawer) : nullptr;
}

std::unique_ptr<ui::ImmediateDrawer> SoftwarePresenter::CreateImmediateDrawer() {
  return std::make_unique<SoftwareDrawer>(canvas_);
}

}  // namespace qor::gpu
