/*
 * Tests the observer, which compares the state the tracker rebuilt for each draw with what the
 * command processor ended up with. Most tests play a CapturedGame with a window of frames to
 * verify, cause a chosen difference inside it, and then run on until the report is in the log. The
 * last two skip the game, fill the observer's data by hand and check the comparison and the report
 * alone.
 */
#include <algorithm>
#include <functional>
#include <memory>

#include "kestrane/src/capture/verify_report.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/kestrane/capture/capture_fixture.h"

namespace kestrane {
namespace {

using authoring::Opcode;
using authoring::Operation;
using authoring::RegisterRun;

// Verifies a window that starts at frame 2, the frame in which Verify runs its script.
const Flags kVerifyFrame2 = {{"kestrane_verify", "true"}, {"kestrane_verify_at", "2"}};
constexpr uint32_t kDrawThreeVertices = 0x30084;

// Runs `script` as frame 2, and further frames until the report.
void Verify(CapturedGame& game, const std::function<void()>& script) {
  // The report comes eight frames after the window's last frame, so a window of frame 2 needs ten.
  // The script runs after that frame's own draw, which is why its first draw shows up as #1 in the
  // reports.
  for (int frame = 1; frame <= 10; ++frame) {
    game.Draw();
    if (frame == 2) script();
    game.device.Present({});
    game.device.Finish();
  }
}

TEST(ObserverTest, ABusyGameMatchesFullyAndIsReportedEightFramesLater) {
  // A frame fills a few of these segments, so the rings wrap at different points of the window.
  for (uint32_t segments = 24; segments <= 56; segments += 2) {
    CapturedGame game({{"kestrane_verify", "true"},
                       {"kestrane_verify_at", "11"},
                       {"kestrane_verify_frames", "3"}},
                      CapturedGame::kRenderer, {segments, 0x1100});
    // The window ends with frame 13, so the report is due in frame 21. Twenty frames must not
    // bring it yet.
    for (int frame = 1; frame <= 20; ++frame) game.BusyFrame(frame);
    EXPECT_LOGGED(game, "verify: capturing frames 11..13");
    EXPECT_FALSE(game.log.Contains("CPU draw calls"));
    game.BusyFrame(21);

    // Three frames of six draws make 18. Three of the six are plain Draw calls, hence
    // DrawVertices=9. The first draw inside the tiling runs for both tiles and the predicated one
    // for a single tile, so one draw a frame executes twice.
    EXPECT_LOGGED(game,
                  "frames 11..13: CPU draw calls 18: DrawIndexedVertices=3 DrawVertices=9 "
                  "DrawVerticesUP=3 EndVertices=3; executions per call: 1x:15 2x:3");
    EXPECT_LOGGED(game, "verified frames 21 (the GPU finished them");
    EXPECT_LOGGED(game,
                  "18 of 18 draw calls fully match the rebuilt state (100.0 %); 0 packets not "
                  "matched; shaders without analysis: 0");
    EXPECT_LOGGED(game, "(0 not fully), 0 indirect buffers, 6 literal vec4 loads");
    EXPECT_LOGGED(game,
                  "(tiles):\n    PA_SC_WINDOW_OFFSET(2080) x3 (e.g. #4 cpu=0x0 gpu=0x7e800000)");
    EXPECT_EQ(game.log.Count(": none"), 11) << game.log.Text();
  }
}

TEST(ObserverTest, ListsStateThatChangedBehindTheLibrarysBack) {
  CapturedGame game(kVerifyFrame2, CapturedGame::kNoRenderer);
  Verify(game, [&] {
    // Changes the device's own copy of the depth state without a call, so the CPU side reads 0x36
    // while the GPU was never told.
    game.machine.guest().Write<uint32_t>(game.device.address() + 0x2934, 0x36);
    // Writes registers with raw packets, so the GPU's state changes while the tracker's does not.
    // A float constant has four registers: 0x4000 + 4 * 20 + 1 lies in c20, and 0x4400 is 256
    // constants on, the pixel shader's c0. Bit 2 of the second bool word is b34, as 32 + 2. The
    // fetch register at offset 9 belongs to vfetch4 with two words each, and to tfetch1 with six.
    // The last packet loads a one-word pixel program.
    game.device.WritePackets({RegisterRun(0x4000 + 4 * 20 + 1, 1), 5, RegisterRun(0x4400, 1), 6,
                              RegisterRun(0x4901, 1), 0b100, RegisterRun(0x490B, 1), 7,
                              RegisterRun(0x4809, 1), 8, Operation(Opcode::kImLoadImmediate, 3), 1,
                              1, 9});
    game.Draw();
  });
  EXPECT_LOGGED(game, "1 of 2 draw calls fully match the rebuilt state (50.0 %)");
  EXPECT_LOGGED(
      game, "render state mismatches:\n    RB_DEPTHCONTROL(2200) x1 (e.g. #1 cpu=0x36 gpu=0x0)");
  EXPECT_LOGGED(game, "VS reads):\n    vfetch4 x1 (e.g. #1 cpu=0x0 gpu=0x8)");
  EXPECT_LOGGED(game, "read or not):\n    tfetch1 x1");
  EXPECT_LOGGED(
      game, "VS float constant mismatches (512 compared):\n    c20 x1 (e.g. #1 cpu=0x0 gpu=0x5)");
  EXPECT_LOGGED(game, "PS float constant mismatches (512 compared):\n    c0 x1");
  EXPECT_LOGGED(
      game,
      "pixel program mismatches (tracker's microcode vs the command processor's): 1 draws, 0 with");
  EXPECT_LOGGED(game, "bool constant mismatches:\n    b34 x2");
  EXPECT_LOGGED(game, "loop constant mismatches:\n    i3 x2");
  EXPECT_LOGGED(game, "seen: (VS 0x0, PS 0x100)");
  EXPECT_LOGGED(game, "first mismatch of #1 DrawVertices (frame 2) vs=");
  EXPECT_LOGGED(game, ": RB_DEPTHCONTROL(2200) cpu=0x36 gpu=0x0");
}

TEST(ObserverTest, SaysWhereDrawPacketsWithoutADrawCallCameFrom) {
  // The replacement for Clear below must be a plain function pointer, so its lambda cannot capture
  // the game. It can reach a static variable without capturing.
  static CapturedGame* current;
  CapturedGame game(kVerifyFrame2, CapturedGame::kNoRenderer);
  current = &game;
  const uint32_t far_buffer = 0x10000000;
  const uint32_t draw[] = {Operation(Opcode::kDrawIndx2, 1), kDrawThreeVertices};
  sample::CopyWords(qor::guest::PhysicalHost(game.machine.memory(), far_buffer), draw, sizeof draw);
  // Causes three draws that have no draw call of their own: one from packets written directly, one
  // made inside Clear, and one in a buffer away from the command ring, reached through an indirect
  // buffer. The report has to tell the three apart.
  Verify(game, [&] {
    game.device.WritePackets(draw);
    PPCFunc* clear_by_drawing = [](PPCContext&, uint8_t*) { current->Draw(); };
    // The PowerPC calling convention passes the first argument in r3, and for Clear that is the
    // device.
    game.machine.context().r3.u64 = game.device.address();
    RunCapturedCall(CallId::kClear, *clear_by_drawing, game.machine.context(), game.machine.base());
    game.device.WritePackets({Operation(Opcode::kIndirectBuffer, 2), far_buffer, 2});
  });
  EXPECT_LOGGED(game, "2 packets not matched");
  EXPECT_LOGGED(
      game,
      "wrote them:\n    Clear (prim 4 count 3 surface 0x500 color 0x0 depth 0x2d0 mode 4) x1"
      "\n    written outside any hooked call x1");
  EXPECT_LOGGED(game, "written outside any hooked call, first addresses: 0x");
  EXPECT_LOGGED(game, "command buffer ring: 1\n    after Clear: at 0x10000000.. prim 4 count 3");
}

TEST(ObserverTest, InlineMicrocodeSurvivesItsSegmentBeingOverwritten) {
  constexpr uint32_t kSegmentBytes = 0x2000;
  // A ring of a single segment, so a new segment always starts over the old one.
  CapturedGame game(kVerifyFrame2, CapturedGame::kRenderer, {1, kSegmentBytes});
  game.Draw();
  game.device.Present({});

  // The draw loads the shader near the segment's start. Its constants do not fit after that, so
  // they go to the start of the ring's only segment, over the microcode.
  game.device.Call({}, d3d::function::kNewSegment, game.device.address(), 0);
  // 1024 floats take 4096 bytes. The vertex and pixel constants together need 8192, the whole
  // 0x2000 of the segment, so they cannot fit behind the microcode.
  const std::vector<float> constants(4 * 256, 1.0f);
  game.device.SetShaders(game.device.CreateVertexShader("mov oPos, c1", {.immediate = true}),
                         game.pixel_shader);
  game.device.SetVertexConstants(0, constants);
  game.device.SetPixelConstants(0, constants);
  game.recorder.TakeEvents();
  game.Draw();
  // The switch of segment has to happen inside the draw, after the microcode was written.
  // Otherwise nothing would be overwritten and the test would prove nothing.
  EXPECT_EQ(game.recorder.TakeEvents(),
            (std::vector<std::string>{"DrawVertices", " NewSegment", "=DrawVertices"}));
  const Program& program = *game.recorder.programs[0];
  // Makes sure that guest memory no longer holds the microcode, so a match in the report must come
  // from the copy that was kept.
  EXPECT_NE(common::LoadLittle<uint32_t>(game.machine.guest().Host(program.address)),
            program.microcode[0]);

  // The first of these ends frame 2 and the last ends frame 10, when the report is due.
  for (int frame = 2; frame <= 10; ++frame) game.device.Present({});
  EXPECT_LOGGED(
      game, "vertex program mismatches (tracker's microcode vs the command processor's): 0 draws");
  EXPECT_LOGGED(game, "1 of 1 draw calls fully match");
}

// The stand-in plug-in reports every constant as read, so its draws never come this way.
TEST(ObserverTest, ComparesOnlyWhatAShaderReadsAndWrapsItsConstantBase) {
  const auto tracker = std::make_unique<StateTracker>(GameProfile(), StateTracker::Consumers{});
  const Packets packets;
  observer::DrawRecord record({.packets = &packets}, *tracker, GameProfile(), 0, 1);

  std::vector<uint32_t> gpu(reg::kCount);
  // Fills the GPU's constants with values that a new tracker does not have, so any constant
  // compared without being read would show up as a mismatch.
  std::fill_n(&gpu[kFloatConstants.first], kFloatConstants.count, 1);
  std::fill_n(&gpu[kBoolLoopConstants.first], kBoolLoopConstants.count, UINT32_MAX);
  // With a base of 500, the shader's c20 is constant 520, which wraps at 512 to constant 8. The
  // next line puts 0x88 there, and the report must show it under c20.
  gpu[reg::SQ_PS_CONST] = 500;
  gpu[kFloatConstants.first + 4 * 8] = 0x88;
  // The set bits mark what the shader reads: c20, i3, and bit 2 of the second bool word, which is
  // b34.
  const qor::system::ConstantUsage usage{
      .floats = {1 << 20}, .loops = 1 << 3, .bools = {0, 1 << 2}};
  observer::WindowData window;
  // No usage is given for the vertex shader, so it counts as one without analysis and none of its
  // float constants are compared.
  observer::CompareDraw(record,
                        {.registers = gpu.data(),
                         .pixel_hash = 0xABC,
                         .pixel_usage = &usage,
                         .pixel_exports_memory = true},
                        window.mismatches);

  const test::CapturedLog log;
  observer::Report(window);
  for (const std::string_view text :
       {"without analysis: 1", "VS float constant mismatches (0 compared): none",
        "(1 compared):\n    c20 x1 (e.g. #0 cpu=0x0 gpu=0x88)", "mismatches:\n    b34 x1",
        "mismatches:\n    i3 x1", "memexport: 0000000000000abc"}) {
    EXPECT_TRUE(log.Contains(text)) << log.Text();
  }
}

TEST(ObserverTest, ReportsAWindowThatTheGpuNeverReachedAndBoundsItsTables) {
  test::CapturedLog log;
  observer::WindowData window;
  // Notes 30 different registers, 0x1000 to 0x101D, of which the report prints 24 and sums up the
  // rest as "6 more".
  for (uint32_t key = 0; key < 30; ++key)
    window.mismatches.render_state.Note(0x1000 + key, 1, 2, 0);
  // A second note for the last register raises its count to 2, which brings it to the top of the
  // table. The example shown stays that of the first note, cpu 1 and gpu 2.
  window.mismatches.render_state.Note(0x101D, 3, 4, 1);
  observer::Report(window);
  EXPECT_TRUE(log.Contains("the GPU did NOT finish them"));
  // A window without draws must give 0.0 %, not the result of a division by zero.
  EXPECT_TRUE(log.Contains("0 of 0 draw calls fully match the rebuilt state (0.0 %)"));
  EXPECT_TRUE(log.Contains("mismatches:\n    101D x2 (e.g. #0 cpu=0x1 gpu=0x2)\n")) << log.Text();
  EXPECT_TRUE(log.Contains("\n    ... 6 more"));
}

}  // namespace
}  // namespace kestrane
