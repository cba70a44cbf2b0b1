// The device on a real window.

#include <gmock/gmock.h>

#include "qor/ui/window.h"
#include "tests/support/gpu/drawing_test.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"
#include "tests/support/wait.h"

namespace kestrane {
namespace {

using gpu::PresentMode;

// A base class, so that the window outlives the device.
struct OpenWindow {
  // Members are destroyed in reverse order, so the window goes before the app it was created with.
  qor::ui::SDLWindowedAppContext app;
  std::unique_ptr<qor::ui::Window> window;
};

// OpenWindow has to stay first in the base list. Bases are destroyed from last to first, which
// takes DrawingTest down while the window still exists.
class PresentationTest : protected OpenWindow, public test::DrawingTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.Initialize());
    window = qor::ui::Window::Create(app, "presentation test");
    ASSERT_TRUE(window);
    window->SetFullscreen(false);
    window->SetDesiredLogicalSize(320, 200);
    ASSERT_TRUE(window->Open());
    // The device comes last because it is made for the native handle of a window that is already
    // open.
    CreateDevice({}, window->native_handle());
  }

  gpu::SwapChain& chain() { return *device().swap_chain(); }

  // The platform may apply a new size some time after the request, so this waits until the
  // device's window reports it. A failed assertion leaves this helper, not the test that called
  // it.
  void ResizeWindow(platform::Size size) {
    window->SetDesiredLogicalSize(size.width, size.height);
    ASSERT_TRUE(test::Eventually([&] { return platform::ClientSize(device().window()) == size; }));
  }

  void DrawGreen() {
    context().SetColorTarget(chain().BackBuffer());
    Use(FullScreen("color = vec4(0, 1, 0, 1);", {.colors = {chain().format()}}));
    context().Draw(3);
  }
};

TEST_F(PresentationTest, TheSwapChainFollowsTheWindow) {
  for (const platform::Size size : {platform::Size{400, 300}, {200, 240}}) {
    EXPECT_TRUE(device().WindowMatchesSwapChain());
    ResizeWindow(size);
    // The window has its new size here, but the swap chain keeps the old one until ResizeToWindow.
    EXPECT_FALSE(device().WindowMatchesSwapChain());
    ASSERT_TRUE(device().ResizeToWindow());
    for (int frame = 0; frame < 5; ++frame) {
      DrawGreen();
      // Full alpha and green. The red and blue bytes are both zero, so the value is the same for
      // RGBA and BGRA back buffers.
      ASSERT_EQ(Read<uint32_t>(chain().BackBuffer()->texture()),
                std::vector(size.width * size.height, 0xFF00FF00));
      device().Present(/*wait=*/true, /*show=*/true);
    }
  }
}

TEST_F(PresentationTest, KeepsPresentingThroughUnshownFramesAndAnUnannouncedResize) {
  queue().SetThreaded(true);
  for (int frame = 0; frame < 12; ++frame) {
    if (frame == 6) ResizeWindow({500, 100});
    // The frame number is captured by value because the lambda runs on another thread. Frames 0, 4
    // and 8 present without drawing, and frames 0, 3, 6 and 9 are not shown.
    queue().Run([this, frame](gpu::Context&) {
      if (frame % 4 != 0) DrawGreen();
      device().Present(/*wait=*/true, /*show=*/frame % 3 != 0);
    });
    queue().Flush();
  }
  // Twelve frames were presented; the bound leaves room for two that are not counted as completed
  // yet.
  EXPECT_GE(device().FrameStats().frames_completed, 10);
  EXPECT_TRUE(device().ResizeToWindow());
  EXPECT_EQ(chain().width(), 500);
}

TEST_F(PresentationTest, ThePresentModeFollowsTheOptionsAndTheWindowsSize) {
  const test::CapturedLog log;
  // Shows the first present and no later one, then reads the mode that the chain ended up with.
  const auto mode_after = [&](int presents) {
    for (int i = 0; i < presents; ++i) device().Present(/*wait=*/true, /*show=*/i == 0);
    return chain().present_mode();
  };
  // Differs from the accepted "vsync" in case alone. Two presents follow, yet the message is
  // logged once.
  const test::ScopedFlag misspelt("kestrane_present_mode", "VSync");
  EXPECT_NE(mode_after(2), PresentMode::kFifo);
  EXPECT_EQ(log.Count("kestrane_present_mode \"VSync\" is not one: the default"), 1);

  const test::ScopedFlag vsync("kestrane_present_mode", "vsync");
  EXPECT_EQ(mode_after(1), PresentMode::kFifo);
  const test::ScopedFlag in_window("kestrane_window_present_mode", "immediate");
  EXPECT_EQ(mode_after(2), PresentMode::kImmediate);
  EXPECT_EQ(log.Count("does not cover its display (D182): presented with immediate"), 1);
  EXPECT_FALSE(device().PresentsWithVsync());

  // Larger than a 3840 by 2160 display in both directions.
  ResizeWindow({4000, 2200});
  ASSERT_TRUE(test::Eventually([&] { return device().CoversDisplay(); }));
  // The option for windows still says immediate, so kFifo shows that it no longer applies once the
  // display is covered.
  EXPECT_EQ(mode_after(30), PresentMode::kFifo);

  const test::ScopedFlag mailbox("kestrane_present_mode", "mailbox");
  EXPECT_EQ(mode_after(1), PresentMode::kMailbox);
  // Takes precedence over the mailbox option, which is still set.
  device().ForceVsync();
  EXPECT_EQ(mode_after(1), PresentMode::kFifo);
}

}  // namespace
}  // namespace kestrane
