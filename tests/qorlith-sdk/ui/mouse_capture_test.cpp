// The runtime's input threads ask whether the overlay wants the mouse while the UI thread draws it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <thread>

#include "qor/ui/imgui_drawer.h"
#include "qorlith-sdk/src/ui/mouse_capture.h"

namespace qor {
namespace {

class BlindDrawer final : public ui::ImmediateDrawer {
  std::unique_ptr<ui::ImmediateTexture> MakeTexture(uint32_t width, uint32_t height,
                                                    ui::ImmediateTextureFilter, bool,
                                                    const uint8_t*) override {
    return std::make_unique<ui::ImmediateTexture>(width, height);
  }
  void AddBatch(const ui::ImmediateDrawBatch&) override {}
  void AddDraw(const ui::ImmediateDraw&) override {}
  void CloseBatch() override {}
};

// A window in the top left corner of the screen, as an overlay draws one.
class Panel final : public ui::ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;

 private:
  void OnDraw(ImGuiIO&) override {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({200, 200});
    ImGui::Begin("panel");
    ImGui::End();
  }
};

class MouseCaptureTest : public testing::Test {
 protected:
  MouseCaptureTest() { drawer_.SetImmediateDrawer(&blind_); }

  // ImGui needs a frame to see the mouse, and another to decide.
  void MoveMouse(float x, float y) {
    drawer_.io().AddMousePosEvent(x, y);
    for (int frame = 0; frame < 3; ++frame) drawer_.Draw(target_);
  }

  BlindDrawer blind_;
  ui::UIDrawContext target_ = {.width = 1280, .height = 720};
  ui::ImGuiDrawer drawer_{nullptr, 64};
  Panel panel_{&drawer_};
  ImGuiMouseCapture capture_{&drawer_};
};

TEST_F(MouseCaptureTest, FollowsTheMouseOnAndOffTheOverlaysWindows) {
  EXPECT_FALSE(capture_.wanted());
  MoveMouse(100, 100);
  EXPECT_TRUE(capture_.wanted());
  MoveMouse(800, 500);
  EXPECT_FALSE(capture_.wanted());
}

// Under the thread sanitizer, a read of ImGui's own field here is a race.
TEST_F(MouseCaptureTest, IsReadOnAnotherThreadWhileTheUiThreadDraws) {
  std::atomic<bool> done = false;
  std::atomic<int> seen_wanted = 0;
  std::thread input([&] {
    while (!done.load()) seen_wanted += capture_.wanted() ? 1 : 0;
  });
  for (int move = 0; move < 20; ++move) MoveMouse(move % 2 == 0 ? 100.0f : 800.0f, 100);
  MoveMouse(100, 100);
  while (seen_wanted.load() == 0) std::this_thread::yield();
  done = true;
  input.join();
  EXPECT_TRUE(capture_.wanted());
}

}  // namespace
}  // namespace qor
