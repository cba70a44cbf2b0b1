// Whether the overlay wants the mouse, for the runtime's threads. ImGui keeps that in a plain field
// that it rewrites on the UI thread every frame, so no other thread may read it there.
#pragma once

#include <imgui.h>

#include <atomic>

#include "qor/ui/imgui_drawer.h"

namespace qor {

// Copies the answer out of ImGui in each frame that its drawer draws. Shows nothing and takes no
// input.
class ImGuiMouseCapture final : public ui::ImGuiDialog {
 public:
  explicit ImGuiMouseCapture(ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}

  // From any thread: the answer of the last frame drawn, false before the first.
  bool wanted() const { return wanted_.load(std::memory_order_relaxed); }

 private:
  bool TakesInput() const override { return false; }
  void OnDraw(ImGuiIO& io) override {
    wanted_.store(io.WantCaptureMouse, std::memory_order_relaxed);
  }

  std::atomic<bool> wanted_ = false;
};

}  // namespace qor
