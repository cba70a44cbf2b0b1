/*
 * Runs a game with tracing on and no renderer, and compares the log with the calls made. Present
 * closes a frame, so its calls decide when a summary, a dump or a warning is due. Counts are split
 * into the engine's own calls, calls made inside another captured call, and calls from other
 * threads.
 */
#include <fmt/format.h>

#include <thread>

#include "tests/kestrane/capture/capture_fixture.h"

namespace kestrane {
namespace {

TEST(TraceTest, SummarisesAtItsIntervalAndCountsByOrigin) {
  // PPCFunc is a plain function pointer, so the lambda below cannot capture the game and reaches
  // it through this static.
  static CapturedGame* current;
  CapturedGame game({{"kestrane_trace", "true"}, {"kestrane_trace_interval", "2"}},
                    CapturedGame::kNoRenderer);
  current = &game;
  game.device.Present({});

  PPCFunc* five_draws = [](PPCContext&, uint8_t*) {
    for (int i = 0; i < 5; ++i) current->Draw();
  };
  game.machine.context().r3.u64 = game.device.address();
  // The five draws run inside the Clear and are therefore counted as internal, 0+5i.
  RunCapturedCall(CallId::kClear, *five_draws, game.machine.context(), game.machine.base());
  // Joining first makes sure that the call is counted before the frame is closed.
  std::thread([&] { game.device.SetTexture(0, {}); }).join();
  game.device.Present({});
  // The third frame is off the interval of 2 and must add no summary.
  game.device.Present({});

  EXPECT_EQ(game.log.Count("trace frame"), 1);
  EXPECT_LOGGED(game,
                "trace frame 2 (engine+internal(i)+other threads(t)): DrawVertices=0+5i Clear=1 "
                "SetTexture=0+1t KickSegment=0+1i Swap=0+1i Present=1");
}

TEST(TraceTest, DumpsFramesWithTheArgumentsThatEachCallBeganWith) {
  CapturedGame game({{"kestrane_trace", "true"},
                     {"kestrane_trace_dump_at", "3"},
                     {"kestrane_trace_dump_frames", "2"}},
                    CapturedGame::kNoRenderer);
  // Only frames 3 and 4 of the five are dumped. Each makes 8 calls and the numbering runs on
  // across both, so the last Present is #15.
  for (int frame = 1; frame <= 5; ++frame) {
    game.device.ClearRects({}, 0xFF0000FF, d3d::kClearAll, 0.25f, 0x2A);
    game.device.SetRenderTarget(1, game.device.back_buffer());
    game.Draw();
    game.device.Resolve(game.texture, {.source = d3d::Rect{1, 2, 3, 4}}, {0x82000010, 0x82000020});
    game.device.Present({});
  }

  EXPECT_LOGGED(game, "dumps 2 frame(s), automatic dump at frame 3");
  EXPECT_LOGGED(game, fmt::format("dumping frames 3..4 (device {:#x}", game.device.address()));
  // ClearF runs inside Clear and still gets the lower number. It has the colour as floats:
  // 0xFF0000FF, with alpha on top, becomes 0 0 1 1.
  EXPECT_LOGGED(game, "[kestrane] #0  ClearF flags=0x3f rect=0x0");
  EXPECT_LOGGED(game, "z=0.25 stencil=0x2a [color 0 0 1 1] -> 0x0");
  EXPECT_LOGGED(game,
                "#1 Clear count=0x0 rects=0x0 flags=0x3f color=0xff0000ff z=0.25 stencil=0x2a");
  EXPECT_LOGGED(game, "[surface info=0x500 color/depth info=0x0 1280x720]");
  EXPECT_LOGGED(game, fmt::format("vertexCount=0x3 | vs={:#x}", uint32_t(game.vertex_shader)));
  EXPECT_LOGGED(game, "surface=0x500 color=0x0 depth=0x2d0 pred=0x0 flags=0x00000000");
  EXPECT_LOGGED(game, "[rect 1 2 3 4] [fetch1=");
  EXPECT_LOGGED(game, "fetch2=0x3e01f] -> 0x0 from 0x82000010 < 0x82000020 cb 0x");
  EXPECT_LOGGED(game, "#15 Present");
  EXPECT_EQ(game.log.Count("(8 calls)"), 2);
  EXPECT_EQ(game.log.Count("trace frame"), 2);
}

TEST(TraceTest, WarnsOnceWhenTheDeviceChanges) {
  CapturedGame game({{"kestrane_trace", "true"}}, CapturedGame::kNoRenderer);
  d3d::Device second = game.machine.CreateDevice();
  // Only the first call from the second device is a change; the repeat must stay silent.
  second.Present({});
  second.Present({});
  EXPECT_EQ(game.log.Count(fmt::format("device pointer changed, now {:#x}", second.address())), 1);
}

}  // namespace
}  // namespace kestrane
