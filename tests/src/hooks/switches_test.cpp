// The hooks that are on by default, and the switches that are read at every call.
#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

#include "tests/src/hooks/hook_test.h"

namespace halvorn {
namespace {

using SwitchesTest = HookTest;

TEST_F(SwitchesTest, AFenceStampTripsNoWatch) {
  auto& memory = machine.memory();
  int faults = 0;
  void* watcher = memory.RegisterPhysicalMemoryInvalidationCallback(
      [](void* count, uint32_t start, uint32_t length, bool) {
        ++*static_cast<int*>(count);
        return std::pair(start, length);
      },
      &faults);
  const uint32_t header = memory.AllocatePhysical(64);
  // With the watch armed on the header's 64 bytes, a stamp stored in a way that the watch sees
  // would call the callback and raise the count.
  memory.EnablePhysicalMemoryAccessCallbacks(memory.GetPhysicalAddress(header), 64, true, false);
  c.r11.u64 = 0x1234;
  c.r30.u64 = header;
  EXPECT_TRUE(Run("HalvornTextureFenceHook"));
  EXPECT_EQ(guest.Read<uint32_t>(header + 8), 0x1234u);
  EXPECT_EQ(faults, 0);
  {
    const test::ScopedFlag off("halvorn_fence_stamps_unwatched", "false");
    EXPECT_FALSE(Run("HalvornTextureFenceHook")) << "the game's own store";
  }
  // In both cases below the hook declines and returns false, and the stamp written by the first
  // run has to survive.
  c.r30.u64 = header + 2;
  EXPECT_FALSE(Run("HalvornTextureFenceHook")) << "not aligned";
  EXPECT_EQ(guest.Read<uint32_t>(header + 8), 0x1234u);
  c.r30.u64 = memory.Allocate(64);
  EXPECT_FALSE(Run("HalvornTextureFenceHook")) << "no physical address";
  memory.UnregisterPhysicalMemoryInvalidationCallback(watcher);
}

TEST_F(SwitchesTest, ADrumKitHasFiveLanesUnlessMarked) {
  // Bit 0x80 alone decides: 0x7F sets every lower bit and still counts as unmarked. The unmarked
  // kit goes from type 11 to 10 and gets 300 at offset 244, while the marked one keeps both words
  // as they were.
  for (const auto& [marks, type] : {std::pair(0x80u, 11u), {0x7F, 10}}) {
    c.r31.u64 = machine.memory().Allocate(256);
    guest.Write<uint32_t>(c.r31.u32 + 216, marks);
    c.r10.u64 = 11;
    Run("HalvornDrumKitLanesHook");
    EXPECT_EQ(c.r10.u64, type);
    EXPECT_EQ(guest.Read<uint32_t>(c.r31.u32 + 244), type == 10 ? 300u : 0u);
  }
}

TEST_F(SwitchesTest, WithoutColorCorrectionTheSceneIsStillCopied) {
  const test::ScopedFlag off("halvorn_fx_color", "false");
  c.r31.u64 = Array({0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  // Bit 0x08 tells the rounds apart: 0x3F has it, 0x37 does not. Both masks leave the hook as
  // 0x33, so the two hooks after it cannot learn from the register whether the effect was asked
  // for and depend on what the mask hook noted.
  for (const bool asked : {true, false}) {
    c.r30.u64 = asked ? 0x3F : 0x37;
    Run("HalvornScreenFxMaskHook");
    EXPECT_EQ(c.r30.u64, 0x33u);
    EXPECT_EQ(Run("HalvornSceneCopyHook"), asked);
    EXPECT_EQ(Run("HalvornColorCorrectionOffHook"), asked);
  }
  // Two rounds ran, but the note about the mask is logged once.
  EXPECT_EQ(log.Count("mask 0x0C"), 1);
}

TEST_F(SwitchesTest, TheHostsWaitsAreOnlyEverShortened) {
  // The first wait becomes min(30000, seconds in ms) and the total min(45000, that many ms +
  // 2000). So 3 s gives 3000 and 5000, and 40 s leaves the first at 30000 but cuts the total to
  // 42000. 4294968 s is 4294968000 ms, which would wrap to 704 in 32 bits and shorten both, so the
  // product has to be kept wider.
  for (const auto& [seconds, outside, total] :
       {std::tuple("3", 3000u, 5000u), {"40", 30000, 42000}, {"4294968", 30000, 45000}}) {
    const test::ScopedFlag wait("halvorn_online_host_wait", seconds);
    // The 88 is taken off so that the array's first word lies at offset 88 from r31 and its fourth
    // at offset 100.
    c.r31.u64 = Array({30000, 0, 0, 45000}) - 88;
    Run("HalvornMatchmakerHook");
    EXPECT_EQ(guest.Read<uint32_t>(c.r31.u32 + 88), outside);
    EXPECT_EQ(guest.Read<uint32_t>(c.r31.u32 + 100), total);
  }
}

TEST_F(SwitchesTest, TheOnlineItemIsRenamed) {
  c.r3.u64 = 0x2725B21F;
  Run("HalvornTextKeyHook");
  EXPECT_EQ(c.r3.u32, 0xE60E3E4Au);
}

TEST_F(SwitchesTest, AtTheConsolesValuesNoHookChangesAnything) {
  const ManualClock clock;
  // A list builds each flag in place and never moves it, and holds all of them until the test
  // ends.
  std::list<test::ScopedFlag> flags;
  for (const char* name : {"timer_fix", "fence_stamps_unwatched", "crowd_claps_fix", "online_text",
                           "online_host_wait", "wait_sleep_us"}) {
    flags.emplace_back(std::string("halvorn_") + name, "0");
  }
  // Every register, and every word that one points to, points into this block.
  constexpr uint32_t kSize = 0x10000;
  const uint32_t block = machine.memory().AllocatePhysical(kSize);
  // A hook may follow pointers to some depth before it decides to do nothing. As each word holds
  // the block's own address, such loads land in the block again.
  for (uint32_t at = 0; at < kSize; at += 4) guest.Write<uint32_t>(block + at, block);
  const std::vector memory(guest.Host(block), guest.Host(block + kSize));
  for (auto* cell :
       {&c.r1, &c.r3, &c.r4, &c.r5, &c.r6, &c.r7, &c.r9, &c.r10, &c.r11, &c.r30, &c.r31}) {
    cell->u64 = block;
  }
  for (auto* cell : {&c.f0, &c.f1, &c.f13, &c.f30, &c.f31}) cell->f64 = 100.5;
  const PPCContext registers = c;

  for (const HookBinding& binding : HookBindings()) {
    // These two change no register, and what they note would be seen by other tests.
    if (binding.hook == "HalvornSongHudHook" || binding.hook == "HalvornTapGateStampHook") continue;
    // A hook that returns false leaves the work to the game's own code, so neither registers nor
    // memory may differ afterwards.
    EXPECT_FALSE(binding.call(c)) << binding.hook;
    ASSERT_EQ(std::memcmp(&c, &registers, sizeof c), 0) << binding.hook;
    ASSERT_TRUE(std::equal(memory.begin(), memory.end(), guest.Host(block))) << binding.hook;
  }
}

}  // namespace
}  // namespace halvorn
