// What the game counts in frames, at 120 Hz.
#include "tests/src/hooks/hook_test.h"

namespace halvorn {
namespace {

class PacingTest : public HookTest {
 protected:
  void NextVblank() { clock.Advance(Seconds(1.0 / 120)); }

  // Runs the game's wait, and gives the vertical blanks that it took.
  int Wait(uint32_t script, int frames) {
    c.r3.u64 = script;
    c.r4.s64 = frames;
    Run("HalvornFrameWaitBeginHook");
    int vblanks = 0;
    // r11 is the count that the game lowers by one each blank. The hook may raise it first, which
    // cancels that step and stretches the wait.
    for (c.r11.s64 = frames; c.r11.s32 > 0; --c.r11.s64, ++vblanks) {
      NextVblank();
      Run("HalvornFrameWaitCountHook");
    }
    return vblanks;
  }

  ManualClock clock;
  test::ScopedFlag rate{"video_mode_refresh_rate", "120"};
};

TEST_F(PacingTest, WaitsLastAsOnTheConsoleAndChainWithoutDrift) {
  const uint32_t script = machine.memory().Allocate(64);
  EXPECT_EQ(Wait(script, 30), 59);  // It ends one blank ahead of its deadline.
  // 30 console frames are half a second, or 60 blanks. The second wait counts from the first one's
  // deadline, not from its early end: 59 + 60 = 119, still one blank ahead of 120.
  EXPECT_EQ(Wait(script, 30), 60);
  {
    const test::ScopedFlag off("halvorn_frame_rate_fix", "false");
    EXPECT_EQ(Wait(script, 30), 30);
  }
  guest.Write<uint32_t>(script + 48, 0x716BADDC);
  EXPECT_EQ(Wait(script, 30), 30) << "a script that means vertical blanks";
}

TEST_F(PacingTest, APressInASkippedFrameReachesTheScriptForTheLengthOfItsPoll) {
  const uint32_t source = machine.memory().Allocate(64), word = source + 52;
  const auto frame = [&](uint32_t buttons) {
    NextVblank();
    guest.Write<uint32_t>(word, buttons);
    c.r31.u64 = source;
    c.r9.u64 = buttons;
    Run("HalvornButtonRecordHook");
  };
  // Reads the word between the two hooks: the first merges in the missed presses, the second takes
  // them out again.
  const auto poll = [&] {
    Run("HalvornStarPowerPollHook");
    const auto seen = guest.Read<uint32_t>(word);
    Run("HalvornStarPowerPollRestoreHook");
    return seen;
  };
  frame(0x2);
  EXPECT_EQ(poll(), 0x2u);
  // This press lasts one blank and no poll falls into it. The next poll must still see it, as
  // 0x100 | 0x1 = 0x101.
  frame(0x100);
  frame(0x1);
  EXPECT_EQ(poll(), 0x101u);
  EXPECT_EQ(guest.Read<uint32_t>(word), 0x1u);
  EXPECT_TRUE(log.Contains("a Back press"));

  Run("HalvornButtonCatchUpHook");
  guest.Write<uint32_t>(word, 0x8);
  Run("HalvornButtonRestoreHook");
  EXPECT_EQ(guest.Read<uint32_t>(word), 0x8u) << "the game's own change stays";
  frame(0);
  frame(0);
  EXPECT_EQ(poll(), 0u);
}

TEST_F(PacingTest, DifferencesSpanAConsoleFrame) {
  // A console frame is two blanks, so each value is paired with the one from two blanks before: 12
  // with 10, 13 with 11. The first two have none that old and keep the -1.
  for (const auto& [value, previous] : {std::pair(10, -1), {11, -1}, {12, 10}, {13, 11}}) {
    NextVblank();
    c.f31.f64 = value;
    c.f13.f64 = -1;
    Run("HalvornConsoleFrameValueHook");
    EXPECT_EQ(c.f13.f64, previous);
  }
}

TEST_F(PacingTest, CountsAndStepsAreScaled) {
  const auto integer = [&](const char* hook, PPCRegister& cell, int value) {
    // The value goes in zero-extended: -5 is 0x00000000FFFFFFFB. Reading all 64 bits back shows
    // whether the hook extends the sign of its result.
    cell.u64 = static_cast<uint32_t>(value);
    Run(hook);
    return cell.s64;
  };
  const auto real = [&](const char* hook, PPCRegister& cell, double value) {
    cell.f64 = value;
    Run(hook);
    return cell.f64;
  };
  EXPECT_EQ(integer("HalvornFrameCountScale2Hook", c.r10, -5), -10);
  EXPECT_EQ(integer("HalvornFiveFrameCountHook", c.r11, 10), 5);
  EXPECT_EQ(integer("HalvornFiveFrameCountHook", c.r11, 5), 0);
  // Half of 3 is 1.5: the hook gives 1 and carries the rest, so the next 3 gives 2 and the two add
  // up to 3.
  EXPECT_EQ(integer("HalvornFrameStepCarryHook", c.r10, 3), 1);
  EXPECT_EQ(integer("HalvornFrameStepCarryHook", c.r10, 3), 2);
  EXPECT_EQ(real("HalvornFrameTimeScale2Hook", c.f31, 0.2), double{0.1f});
  // A decay applied twice as often needs the square root of its factor: 0.5 * 0.5 = 0.25.
  EXPECT_EQ(real("HalvornFrameDecayHook", c.f1, 0.25), 0.5);
  EXPECT_EQ(real("HalvornWrapSixtyHook", c.f1, 110), -10);
}

}  // namespace
}  // namespace halvorn
