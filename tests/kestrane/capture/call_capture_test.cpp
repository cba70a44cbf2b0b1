/*
 * Checks which library calls reach the recorder, and that the capture's options do not change what
 * a draw sees. Each test plays a CapturedGame and compares the recorder's events or register
 * snapshots. In the events a plain name is an outer call, a leading space marks a nested one, and
 * "=" marks a tracked call's record.
 */
#include <algorithm>
#include <thread>

#include "kestrane/src/kestrane.h"
#include "tests/kestrane/capture/capture_fixture.h"

namespace kestrane {
namespace {

using Events = std::vector<std::string>;

TEST(CallCaptureTest, StaysOutOfTheWayWithoutAConsumer) {
  CapturedGame game({}, CapturedGame::kNoRenderer);
  game.BusyFrame(1);
  EXPECT_FALSE(hooks_active);
  EXPECT_FALSE(RendererOn());
  EXPECT_EQ(CameraWidening(), 1.0);
}

TEST(CallCaptureTest, OnlyTheOutermostTrackedCallYieldsARecord) {
  CapturedGame game({}, CapturedGame::kRenderer);
  // Drops the events of the fixture's own setup, so the lists below start clean.
  game.recorder.TakeEvents();

  game.device.ClearRects({{0, 0, 1, 1}, {1, 1, 2, 2}}, 0xFF000000);
  EXPECT_EQ(game.recorder.TakeEvents(), (Events{"Clear", " ClearF", " ClearF", "=Clear"}));
  game.device.Present(game.device.front_buffer());
  EXPECT_EQ(game.recorder.TakeEvents(),
            (Events{"Present", " Swap", " KickSegment", "=Present", "frame 1"}));

  game.device.SetTexture(0, game.texture);
  EXPECT_EQ(game.recorder.TakeEvents(), Events{}) << "a lean setter that wrote nothing";
  game.device.SetScissor({0, 0, 8, 8});
  EXPECT_EQ(game.recorder.TakeEvents(), Events{"=SetScissorRect"});
  game.device.SetViewport({.width = 8, .height = 8});
  EXPECT_EQ(game.recorder.TakeEvents(), (Events{" SetScissorRect", "=SetViewport"}));

  game.device.Lock(game.texture);
  EXPECT_EQ(game.recorder.TakeEvents(), Events{"read back"}) << "its kick is not tracked";
}

TEST(CallCaptureTest, ReadsBackOnlyOnTheThreadThatPresents) {
  CapturedGame game({}, CapturedGame::kRenderer);
  // No frame has ended yet, so this lock is not read back either; the count of 0 covers both
  // locks.
  game.device.Lock(game.texture);
  game.device.EndFrame();
  std::thread([&] { game.device.Lock(game.texture); }).join();
  EXPECT_EQ(std::ranges::count(game.recorder.events, "read back"), 0);
}

TEST(CallCaptureTest, LeanSettersAndTheObserverLeaveEveryDrawsRegistersTheSame) {
  const auto draws_with = [](const Flags& flags) {
    // Small segments, so that setters and draws meet segment switches at many points.
    CapturedGame game(flags, CapturedGame::kRenderer, {.segment_bytes = 0x1100});
    for (int frame = 0; frame < 40; ++frame) game.BusyFrame(frame);
    return game.recorder.draws;
  };
  const auto lean = draws_with({});
  // BusyFrame draws six times, so 40 frames give 240 snapshots. Checking the count first keeps
  // empty lists from comparing as equal.
  ASSERT_EQ(lean.size(), 40u * 6);
  EXPECT_TRUE(lean == draws_with({{"kestrane_lean_setters", "false"}}));
  EXPECT_TRUE(lean == draws_with({{"kestrane_verify", "true"}}));
}

}  // namespace
}  // namespace kestrane
