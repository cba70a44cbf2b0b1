/*
 * Drives a device on an emulated machine and checks which commands the recorder makes of its
 * calls. The capture hands each call to the recorder, which writes commands into the ring; the
 * ring's handler copies them into a list that the tests read straight after the calls. One test
 * stops the capture and feeds the tracker and recorder by hand, to reach a draw whose data runs
 * out of memory.
 */
#include "kestrane/src/renderer/recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "kestrane/src/capture/call_capture.h"
#include "src/rendering/game_profile.h"
#include "tests/support/d3d/d3d_machine.h"

namespace kestrane::renderer {
namespace {

namespace d3d = sample::d3d;
using Kinds = std::vector<CommandKind>;

class RecorderTest : public testing::Test {
 protected:
  d3d::Device Start() {
    // The handler gets a reference to a slot that the ring uses again, so the command is copied.
    ring_.Start(false, [this](Command& command) { commands_.push_back(command); }, {});
    StartCapture(profile_, &machine_.graphics(), [&] { return &recorder_; });
    return machine_.CreateDevice();
  }

  Kinds RecordedKinds() const {
    Kinds kinds;
    for (const Command& command : commands_) kinds.push_back(command.kind);
    return kinds;
  }

  Profile profile_ = GameProfile();
  Settings settings_{.queries_measured = true};
  std::vector<Command> commands_;
  CommandRing ring_;
  test::D3dMachine machine_;
  Recorder recorder_{profile_, settings_, ring_, machine_.graphics()};
  // Must stay the last member: its initializer runs Start, which uses the ring, the machine and
  // the recorder declared above.
  d3d::Device device_ = Start();
};

TEST_F(RecorderTest, AReusedSlotKeepsNoSurfaceOfAnEarlierCommand) {
  // Fills every slot with a clear that has a color surface, so the depth-only clear after it lands
  // in a used slot.
  for (uint32_t i = 0; i < CommandRing::kSlotCount; ++i) device_.Clear({});
  device_.Clear({}, d3d::kClearDepth);
  EXPECT_EQ(commands_.front().surfaces[0].width, 1280u);
  EXPECT_EQ(commands_.back().surfaces[0], GuestSurface{});
  EXPECT_TRUE(commands_.back().surfaces[kDepthSurface].is_depth);
}

TEST_F(RecorderTest, TilesAreClampedAndOnlyTheFirst32Count) {
  std::vector<d3d::Rect> tiles(40, {0, 0, 16, 16});
  tiles[1] = {-50, 100, 9000, 130};
  tiles[32] = {0, 0, 16, 700};
  device_.BeginTiling(tiles, d3d::Color{});
  device_.Clear({});
  ASSERT_EQ(RecordedKinds(),
            (Kinds{CommandKind::kBeginTiling, CommandKind::kClear, CommandKind::kClear}));
  EXPECT_EQ(commands_[0].tile_count, 40u);
  // Tile 1 is cut to x 0 to 8192, and its bottom edge, 130, is the lowest that counts; tile 32,
  // the 33rd, would have made it 700. The size is the largest width and height of a single tile,
  // here 130 - 100 = 30 high.
  EXPECT_EQ(commands_[0].tile_extent, (GuestSize{8192, 130}));
  EXPECT_EQ(commands_[0].tile_size, (GuestSize{8192, 30}));
  // BeginTiling records a clear of its own, told from the game's by this flag.
  EXPECT_TRUE(commands_[1].flag);
  EXPECT_FALSE(commands_[2].flag);
}

TEST_F(RecorderTest, AnInlineDrawBringsItsDataAndComesBeforeTheNextCall) {
  device_.SetShaders(device_.CreateVertexShader("mov oPos, r0"), {});
  device_.DrawInline(d3d::Primitive::kPointList, std::array<uint32_t, 2>{0x01020304, 0x05060708},
                     std::array<uint32_t, 1>{1});
  device_.Clear({});
  ASSERT_EQ(RecordedKinds(), (Kinds{CommandKind::kDraw, CommandKind::kClear}));
  EXPECT_EQ(commands_[0].inline_range_count, 2u);
  // The first array's 8 bytes come before the second's 4, each word in big-endian order.
  EXPECT_EQ(commands_[0].inline_bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1}));
}

TEST_F(RecorderTest, InlineDataPastTheEndOfMemoryIsNotCopied) {
  // Vertex fetch constant 95 and an indexed draw, both of 8 bytes from 4 before the end.
  const uint32_t packets[] = {0x000148BE, 0x1FFFFFFF, 8, 0xC0032200, 0, 0x00040001, 0x1FFFFFFC, 4};
  StateTracker tracker(profile_, {.renderer = true});
  PPCContext& context = machine_.context();
  // From here the calls are made by hand, so the capture must not record them as well.
  StopCapture();
  tracker.BeginCall(CallId::kDrawVerticesUP, device_.address(), machine_.base(), false);
  recorder_.RecordCall(CallId::kDrawVerticesUP, context, machine_.base(), false);
  // The packets have to be written between BeginCall and EndCall for the tracker to count them as
  // this call's.
  device_.WritePackets(packets);
  const auto* call = tracker.EndCall(CallId::kDrawVerticesUP, machine_.base(), false);
  // Shows that the draw's packet was parsed, so the zero ranges below come from the bounds:
  // 0x1FFFFFFC + 8 is 4 bytes past 0x20000000.
  ASSERT_EQ(tracker.FindWrite(qor::graphics::reg::VGT_DMA_BASE), 0x1FFFFFFCu);
  recorder_.RecordTrackedCall(*call, tracker, context, machine_.base());
  ASSERT_EQ(RecordedKinds(), Kinds{CommandKind::kDraw});
  EXPECT_EQ(commands_[0].inline_range_count, 0u);
}

TEST_F(RecorderTest, TheSceneResolveIsKnownByItsSiteAndCaller) {
  profile_.scene_resolve_caller = 0x82400AA0;
  const uint32_t site = profile_.scene_resolve;
  for (const d3d::CallSite from :
       {d3d::CallSite{site, 0x82400AA0}, {site, 0x82400BB0}, {site + 4, 0x82400AA0}}) {
    device_.Resolve(device_.front_buffer(), {}, from);
    // Each resolve adds one command, so the size is 1 only for the first case, where both site and
    // caller match; the others differ in one of them.
    EXPECT_EQ(commands_.back().scene_resolve, commands_.size() == 1);
    EXPECT_EQ(commands_.back().caller_site, from.caller);
  }
}

TEST_F(RecorderTest, OnlyTheFirstLevel0LockAfterAResolveReadsBack) {
  const d3d::Texture texture = device_.CreateTexture({.width = 64, .height = 64, .levels = 2});
  device_.Present({});
  commands_.clear();
  device_.Lock(texture);
  device_.Resolve(texture);
  device_.Lock(texture, 1);
  device_.Resolve(texture);
  device_.Lock(texture);
  device_.Lock(texture);
  // The first lock precedes any resolve, the second is of level 1, and the last finds the copy
  // already read back, which leaves one read.
  EXPECT_EQ(RecordedKinds(),
            (Kinds{CommandKind::kResolve, CommandKind::kResolve, CommandKind::kReadBack}));
}

TEST_F(RecorderTest, ViewEventsOfAnotherThreadComeBeforeTheNextCommand) {
  std::jthread([&] {
    const ViewMatrix matrix{42};
    recorder_.RecordBeginView(&matrix);
    recorder_.RecordViewFlag(1);
    recorder_.MarkView();
  }).join();
  device_.BeginQuery(device_.CreateQuery());
  device_.Present({});
  ASSERT_EQ(RecordedKinds(),
            (Kinds{CommandKind::kBeginView, CommandKind::kViewFlag, CommandKind::kQuery,
                   CommandKind::kPresent, CommandKind::kFrameEnd}));
  EXPECT_EQ(commands_[0].view_matrix, ViewMatrix{42});
  // The mark makes no command of its own; the next command carries it, and the one after is
  // without it.
  EXPECT_TRUE(commands_[2].view_mark);
  EXPECT_FALSE(commands_[3].view_mark);
  // The count includes the frame end itself.
  EXPECT_EQ(commands_[4].commands_since_frame_end, 5u);
}

}  // namespace
}  // namespace kestrane::renderer
