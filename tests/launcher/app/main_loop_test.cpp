/*
 * Checks where the main window is placed on a screen and how often an idle launcher draws. The
 * first test runs a table of saved sizes and work areas through PlaceWindow. The second moves a
 * virtual stick, feeds the resulting SDL events to a throttle and counts the frames that it lets
 * through on a clock advanced by hand.
 */
#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include "launcher/app/idle_throttle.h"
#include "launcher/app/main_window.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

TEST(WindowPlacement, FitsTheWorkArea) {
  const struct {
    Size saved, room;
    float dpi_scale;
    Size size, minimum;
    bool too_small;
  } kCases[] = {
      {{1400, 0}, {1920, 1040}, 1, {1280, 760}, {1000, 600}, false},
      {{0, 0}, {1366, 728}, 1, {1128, 669}, {1000, 600}, false},
      {{0, 0}, {1280, 580}, 1, {1000, 580}, {1000, 580}, true},
      {{1100, 700}, {3840, 2100}, 2, {2200, 1400}, {2000, 1200}, false},
  };
  for (const auto& expected : kCases) {
    const WindowPlacement place = PlaceWindow(
        expected.saved, {.x = -50, .size = expected.room, .dpi_scale = expected.dpi_scale});
    EXPECT_EQ(place.size, expected.size);
    EXPECT_EQ(place.minimum, expected.minimum);
    EXPECT_EQ(place.too_small_for_a_window, expected.too_small);
    // The window is centred from the work area's own left edge, which may be negative: the first
    // case gives -50 + (1920 - 1280) / 2 = 270.
    EXPECT_EQ(place.x, -50 + (expected.room.width - expected.size.width) / 2);
  }
}

// With SDL's real events: a controller's report brings more of them than the axis's own.
TEST(IdleThrottle, StickNoiseDoesNotKeepTheLauncherAwake) {
  test::HeadlessLauncher launcher;
  test::VirtualGamepad pad;
  launcher.Frames(2);

  IdleThrottle throttle;
  IdleThrottle::Clock::time_point now;
  // A thousand turns of 10 ms each. The clock and the throttle live outside, so each call carries
  // on from the state that the previous one left.
  const auto frames_in_ten_seconds = [&](Sint16 swing, bool busy) {
    int frames = 0;
    for (int turn = 0; turn < 1000; ++turn, now += 10ms) {
      pad.SetAxis(SDL_GAMEPAD_AXIS_LEFTX, turn % 2 ? swing : 0);
      throttle.BeginTurn(busy);
      // The queue is emptied before the throttle decides, so that this turn's motion already
      // counts.
      for (SDL_Event event; SDL_PollEvent(&event);) throttle.Observe(event);
      if (!throttle.ShouldDraw(now)) continue;
      throttle.CountFrame(now);
      ++frames;
    }
    return frames;
  };
  frames_in_ten_seconds(7900, false);  // It takes a moment to fall asleep.
  // Swings of 7900 count as noise: 40 frames in ten seconds is one every 250 ms.
  EXPECT_EQ(frames_in_ten_seconds(7900, false), 40);
  EXPECT_EQ(frames_in_ten_seconds(0, true), 1000);
  // The first turn sets the axis to 0, where it already was, so the motion starts one turn late
  // and one frame may be missing.
  EXPECT_GE(frames_in_ten_seconds(9000, false), 999);
}

}  // namespace
}  // namespace launcher
