/*
 * Drives the hooks of the optional game changes with hand-made registers and guest memory, and
 * checks what they leave behind. The fixture sets the options through scoped flags and keeps a
 * guest heap for the scripts, names and structures that the hooks read. Refer puts a name lookup
 * between the script push and pop hooks, so a test can choose the script that seems to run. Where
 * a hook reads at a fixed offset from a register, the test sets the register to the data's address
 * minus that offset.
 */
#include <list>

#include "src/hooks/script_globals.h"
#include "standin/title/script_heap.h"
#include "tests/src/hooks/hook_test.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;
using sample::Name;

class ModsTest : public HookTest {
 protected:
  ModsTest() {
    for (const auto& [name, value] : {std::pair("debug_menu", "true"),
                                      {"skip_intro", "true"},
                                      {"sustain_leniency_ms", "50"},
                                      {"miss_volume", "50"},
                                      {"infinite_front_end", "true"},
                                      {"highway_opacity", "70"},
                                      {"fx_open_note", "false"},
                                      {"fx_star_power_burst", "false"}}) {
      // A list builds each flag in place and never moves it as it grows.
      flags.emplace_back(std::string("halvorn_") + name, value);
    }
  }

  // Whether the hook resolved the name itself.
  bool Refer(uint32_t script, const char* global) {
    c.r31.u64 = heap.Script(script);
    c.r3.u64 = heap.Component("value", Name(global));
    Run("HalvornDebugScriptPushHook");
    const bool resolved = Run("HalvornButtonCheatsHook");
    // The pop must follow each push, or later lookups would still count as inside this script.
    Run("HalvornDebugScriptPopHook");
    return resolved;
  }

  std::list<test::ScopedFlag> flags;
  sample::ScriptHeap heap{machine.memory()};
};

TEST_F(ModsTest, OnlyTheMenusSeeTheDebugMenuEnabled) {
  EXPECT_FALSE(Refer(0x12345678, "enable_button_cheats"));
  EXPECT_FALSE(Run("HalvornButtonCheatsHook")) << "outside a script";
  EXPECT_FALSE(Refer(0x3562432C, "another"));
  EXPECT_TRUE(Refer(0x3562432C, "enable_button_cheats"));
  EXPECT_EQ(guest.Read<uint32_t>(c.r3.u32 + 8), 1u);
}

TEST_F(ModsTest, ABootVideoIsRefusedOnce) {
  for (const auto& [name, played] : {std::pair("BRNK", 0u), {"brnk", 1}, {"credits", 1}}) {
    // The hook finds the name at r1 + 84 and answers in r3: 0 refuses the video, 1 lets it play.
    c.r1.u64 = Array({heap.Text(name).word}) - 84;
    c.r3.u64 = 1;
    Run("HalvornPlayMovieHook");
    EXPECT_EQ(c.r3.u64, played) << name;
  }
}

TEST_F(ModsTest, ASustainSurvivesAShortLift) {
  ManualClock clock;
  c.r31.u64 = Array({0x10}) - 0xC1F4;
  const auto held = [&](Seconds later, uint32_t frets) {
    clock.Advance(later);
    c.r11.u64 = frets;
    Run("HalvornSustainHeldHook");
    return c.r11.u64;
  };
  // The leniency is 50 ms from the last real hold. The lift at 40 ms still gives the sustain's
  // fret, 0x10; 20 ms later it is 60 ms, and the lift shows.
  EXPECT_EQ(held(0ms, 0x11), 0x11u);
  EXPECT_EQ(held(40ms, 0), 0x10u);
  EXPECT_EQ(held(20ms, 0), 0u);
}

TEST_F(ModsTest, TheFrontEndRepeatsAFretChangeUntilCleared) {
  const uint32_t remembered = Array({0});
  c.r31.u64 = remembered - 0xC0E8;
  guest.Write<uint32_t>(c.r1.u32 + 88, 0x10);
  const auto sees_change = [&] {
    Run("HalvornFrontEndHook");
    const bool changed = guest.Read<uint32_t>(remembered) != 0x10;
    // Stores the current frets as remembered, so on the next call a difference can only come from
    // the hook.
    guest.Write<uint32_t>(remembered, 0x10);
    return changed;
  };
  EXPECT_TRUE(sees_change());
  EXPECT_TRUE(sees_change());
  Run("HalvornFrontEndClear2Hook");
  EXPECT_FALSE(sees_change());
}

TEST_F(ModsTest, AMissLowersTheTrackInsteadOfMutingIt) {
  const uint32_t tracks = machine.memory().Allocate(0x800);
  guest.Write<uint32_t>(tracks + 2 * 480 - 460, 1);
  guest.Write<uint8_t>(tracks + 2 * 480 - 452, 1);
  guest.Write<float>(tracks + 0x7DC, 0.25f);
  for (const auto& [script, target] : {std::pair(0x12345678u, 0.8), {0x1D649F39, 0.4}}) {
    Refer(script, "anything");
    c.r3.u64 = c.r31.u64 = tracks;
    c.r4.u64 = 2;
    c.f1.f64 = 0.8;
    Run("HalvornMissVolumeHook");
    Run("HalvornMissVolumeSingleHook");
    // Both hooks have run, and 0.8 at a miss volume of 50 percent gives 0.4, so the volume is
    // lowered once and not twice. Refer has popped the script by then, yet the result depends on
    // which one it was.
    EXPECT_EQ(c.f1.f64, target);
  }
  EXPECT_EQ(c.r5.u64, 1u);
  EXPECT_EQ(c.f0.f64, 0.25);
}

TEST_F(ModsTest, OnlyTheChosenEffectsAreHidden) {
  for (const bool hidden : {false, true}) {
    c.r4.u64 = heap.Script(hidden ? 0x5E459291 : 1);
    EXPECT_EQ(Run("HalvornHighwayPrepassHook"), hidden);
    c.r30.u64 = hidden ? 0x07D634F2 : 0xB8F8A001;
    EXPECT_EQ(Run("HalvornHitBurstHook"), hidden);
    // The member that matters comes second, so the hook has to look past an unrelated one.
    c.r3.u64 = heap.Structure({{"a", Name("b")}, {0x83418A6A, Name(hidden ? 0x67AB99E5 : 1)}}).word;
    EXPECT_EQ(Run("HalvornOpenNoteWaveHook"), hidden);
  }
}

}  // namespace
}  // namespace halvorn
