/*
 * Checks that a picture wider than 16:9 keeps the game's 2D drawing in a centred 16:9 area and
 * widens its 3D views, and that the gates which depend on a song open and close with it. The
 * fixture links a device and a surface in guest memory and sets an output of 2560x1080, for a
 * factor of 4/3. Tests put vertices, rectangles or view bounds where a hook expects them, run it
 * and read back what it changed. Songs are known by stamps that run out, so the tests that depend
 * on them poll instead of checking once.
 */
#include "src/hooks/widescreen.h"

#include "src/hooks/keyboard.h"
#include "src/hooks/shared_state.h"
#include "tests/src/hooks/hook_test.h"
#include "tests/support/wait.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

class WidescreenTest : public HookTest {
 protected:
  void SetUp() override {
    guest.Write<uint32_t>(0x82AA1574, device);
    guest.Write<uint32_t>(device + 0x30A0, surface);
    // The word holds width - 1 from bit 18 and height - 1 from bit 3: 1279 << 18 | 719 << 3 is
    // 0x13FC1678, for 1280x720. The 5 fills the three lowest bits, which are no part of the size
    // and must be ignored.
    guest.Write<uint32_t>(surface + 0x24, 0x13FC1678 | 5);
    // The output size outlives a test. Going through 0x0 makes the next size a change again, so
    // that it is logged for this test too.
    SetOutputSize(0, 0);
    SetOutputSize(2560, 1080);
    // A song drawn by the test before may still count as running until its stamp runs out.
    ASSERT_TRUE(test::Eventually([] { return !InSong(); }));
  }

  // Runs a hook on a quad of (x, y) pairs; gives its left and right edges afterwards.
  std::pair<float, float> Edges(std::string_view hook, float left = 0, float right = 1280) {
    c.r5.u64 = 4;
    // The corners run clockwise from the top left at 8 bytes each, so offset 8 is the second
    // corner's x, 20 the third's y and 24 the fourth's x.
    c.r6.u64 = Array<float>({left, 0, right, 0, right, 720, left, 720});
    c.r7.u64 = 8;
    Run(hook);
    EXPECT_EQ(guest.Read<float>(c.r6.u32 + 20), 720);
    return {guest.Read<float>(c.r6.u32 + 24), guest.Read<float>(c.r6.u32 + 8)};
  }

  void DrawSongHud() {
    c.r3.u64 = device;
    Run("HalvornSongHudHook");
  }

  // At a factor of 4/3 the 1280 units shrink to 960 and leave 160 on each side, so x becomes 160 +
  // 0.75 * x, and 1280 becomes 1120.
  static constexpr std::pair kNarrowed{160.0f, 1120.0f}, kUntouched{0.0f, 1280.0f};
  const test::ScopedFlag ultrawide{"halvorn_ultrawide", "true"};
  const uint32_t device = machine.memory().Allocate(0x4000);
  const uint32_t surface = machine.memory().Allocate(0x40);
};

TEST_F(WidescreenTest, TheFactorComesFromTheRendererOrTheWindow) {
  EXPECT_TRUE(log.Contains("[ultrawide] output 2560x1080: aspect factor 1.3333"));
  SetOutputSize(1920, 1080);
  SetOutputSize(1280, 1024);
  EXPECT_EQ(AspectFactor(), 1);
  EXPECT_FALSE(log.Contains("1280x1024"));

  const test::ScopedFlag off("halvorn_ultrawide", "false");
  // A factor passed in applies even with the switch off, but one below 1 is logged and taken as 1.
  SetOutputSize(2560, 1080, 0.9);
  EXPECT_EQ(AspectFactor(), 1);
  EXPECT_TRUE(log.Contains("taller than 16:9 (0.9000)"));
  SetOutputSize(2560, 1080, 1.25);
  EXPECT_EQ(AspectFactor(), 1.25);
  SetOutputSize(2560, 1080);
  EXPECT_EQ(AspectFactor(), 1);
}

TEST_F(WidescreenTest, OnlyDrawsIntoTheBackBufferAreNarrowed) {
  for (const char* hook : {"HalvornSpriteHook", "HalvornOverlayQuadHook", "HalvornVertexListHook",
                           "HalvornVertexList2Hook"}) {
    SCOPED_TRACE(hook);
    guest.Write<uint32_t>(surface + 0x24, 0x13FC1678);
    EXPECT_EQ(Edges(hook), kNarrowed);
    {
      const test::ScopedFlag stretched("halvorn_ultrawide_hud", "false");
      EXPECT_EQ(Edges(hook), kUntouched);
    }
    // This is 640x360 in the same packing: a target that is not the back buffer.
    guest.Write<uint32_t>(surface + 0x24, 639 << 18 | 359 << 3);
    EXPECT_EQ(Edges(hook), kUntouched);
  }
}

TEST_F(WidescreenTest, InASongAQuadOverTheScreenKeepsItsWidth) {
  const uint32_t hud = Array<float>({0, 1, 2, 3, 4, 1280, 1, 2, 3, 4, 0});
  guest.Write<uint32_t>(device + 0x3488, hud);
  guest.Write<uint32_t>(device + 0x3490, 14);
  DrawSongHud();
  // The x at offset 20 is narrowed from 1280 to 1120. The word at offset 40 lies past the vertices
  // to be moved: had it been taken for an x, its 0 would now be 160.
  EXPECT_EQ(guest.Read<float>(hud + 20), 1120);
  EXPECT_EQ(guest.Read<float>(hud + 40), 0);

  // Tried again if the song's stamp ran out on a busy machine.
  EXPECT_TRUE(
      test::Eventually([&] { return DrawSongHud(), Edges("HalvornSpriteHook") == kUntouched; }));
  // A quad that does not span the screen is still narrowed during a song: 600 becomes 160 + 450 =
  // 610.
  EXPECT_EQ(Edges("HalvornSpriteHook", 0, 600), std::pair(160.0f, 610.0f));
  const test::ScopedFlag centred("halvorn_ultrawide_overlays", "false");
  DrawSongHud();
  EXPECT_EQ(Edges("HalvornSpriteHook"), kNarrowed);
}

TEST_F(WidescreenTest, ScissorsAreRoundedOutwardsAndStayEmpty) {
  // Left edges round down and right edges up: 1 and 3 become 160.75 and 162.25, so 160 and 163. An
  // empty or reversed rectangle collapses onto its new left edge, since rounding 101 both ways
  // would open it by a pixel.
  const int kCases[][4] = {
      {0, 1280, 160, 1120}, {1, 3, 160, 163}, {101, 101, 235, 235}, {100, 0, 235, 235}};
  for (const auto& [left, right, new_left, new_right] : kCases) {
    c.r4.u64 = Array<int32_t>({left, 7, right, 9});
    Run("HalvornRectSpanHook");
    EXPECT_EQ(guest.Read<int32_t>(c.r4.u32), new_left);
    EXPECT_EQ(guest.Read<int32_t>(c.r4.u32 + 8), new_right);
  }
}

TEST_F(WidescreenTest, RelativeVerticesShrinkAndTheirOriginMoves) {
  // These vertices are offsets from an origin, so they are scaled without the margin: 1280 becomes
  // 960. The margin of 160 goes into the origin at 0x780, and the 8 at 0x78C shrinks to 6.
  guest.Write<float>(device + 0x78C, 8);
  EXPECT_EQ(Edges("HalvornVertexArrayHook"), std::pair(0.0f, 960.0f));
  EXPECT_EQ(guest.Read<float>(device + 0x780), 160);
  EXPECT_EQ(guest.Read<float>(device + 0x78C), 6);
  c.f0.f64 = 1280;
  Run("HalvornScreenXHook");
  EXPECT_EQ(c.f0.f64, 1120);
}

TEST_F(WidescreenTest, PointListsHave34MoreThanTheirCount) {
  for (const int count : {0, 1, 256, 257}) {
    c.r30.u64 = machine.memory().Allocate(0x2000);
    c.r1.u64 = machine.memory().Allocate(0x2000);
    guest.Write<int32_t>(0x828233E8, count);
    Run("HalvornVocalWaveHook");
    guest.Write<int32_t>(0x828233F0, count);
    Run("HalvornPointListHook");
    for (const uint32_t points : {c.r30.u32, c.r1.u32 + 544}) {
      // Index count + 33 is the list's last point and count + 34 the first beyond it. Zeroed
      // points show a move as 160. Counts of 0 and 257 are out of range and leave the list alone.
      EXPECT_EQ(guest.Read<float>(points + (count + 33) * 16),
                count == 1 || count == 256 ? 160 : 0);
      EXPECT_EQ(guest.Read<float>(points + (count + 34) * 16), 0);
    }
  }
}

TEST_F(WidescreenTest, OnlyViewsOfAbout16To9AreWidened) {
  for (const auto& [height, right] :
       {std::pair(27.0, 32.0), {-27, 32}, {30, 24}, {0, 24}, {24, 24}}) {
    c.f1.f64 = -24, c.f2.f64 = 24, c.f3.f64 = 0, c.f4.f64 = height;
    Run("HalvornFrustumHook");
    EXPECT_DOUBLE_EQ(c.f1.f64, -right);
    EXPECT_DOUBLE_EQ(c.f2.f64, right);
  }
}

TEST_F(WidescreenTest, ASongShutsTheInviteGateAndItsRoutineOpensTheTapGate) {
  EXPECT_TRUE(InviteGate());
  EXPECT_TRUE(test::Eventually([&] { return DrawSongHud(), !InviteGate(); }));
  EXPECT_FALSE(TapGate());
  EXPECT_TRUE(test::Eventually([&] { return Run("HalvornTapGateStampHook"), TapGate(); }));
  EXPECT_TRUE(test::Eventually([] { return InviteGate() && !TapGate(); }));
  // This byte shuts the invite gate by itself, with no song running.
  guest.Write<uint8_t>(0x82BDC850, 1);
  EXPECT_FALSE(InviteGate());
}

TEST(Stamp, LastsExactly250Milliseconds) {
  const auto now = Stamp::Clock::now();
  Stamp stamp;
  EXPECT_FALSE(stamp.IsFresh(now));
  stamp.Touch(now);
  EXPECT_TRUE(stamp.IsFresh(now + 250ms - 1ns));
  EXPECT_FALSE(stamp.IsFresh(now + 250ms));
}

}  // namespace
}  // namespace halvorn
