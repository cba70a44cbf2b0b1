/*
 * Checks the way from the guest's device to the renderer's registers. WriteList gathers register
 * runs in guest or host byte order and ApplyRegisterWrites replays them in sequence, ProgramCache
 * identifies shader programs, and StateTracker decides what each draw has to carry over. The
 * tracker tests drive a CapturedGame, whose recorder keeps the last write list, the registers and
 * the events that reached the renderer. They draw once before changing anything where they need to
 * see only the later changes.
 */
#include <bit>

#include "kestrane/src/capture/verify_comparison.h"

#include "tests/kestrane/capture/capture_fixture.h"

namespace kestrane {
namespace {

using Words = std::vector<uint32_t>;

Words DataOf(const WriteList& list) {
  return {list.data().begin(), list.data().end()};
}

// The first register and length of each big-endian run in a write list.
std::vector<std::pair<uint32_t, uint32_t>> DeviceRuns(const Words& list) {
  // Each run is a header, its first register and its data. The header's top byte tells the byte
  // order, 1 for guest and 2 for host, and the low 24 bits count the data words, so the next
  // header lies 2 + count words on.
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (size_t i = 0; i < list.size(); i += 2 + (list[i] & 0xFFFFFF)) {
    if (list[i] >> 24 == 1) runs.emplace_back(list[i + 1], list[i] & 0xFFFFFF);
  }
  return runs;
}

TEST(WriteListTest, JoinsNeighboursUnlessADeviceBlockComesBetween) {
  WriteList list;
  list.Add(1, 10);
  list.Add(2, 20);
  // The block holds 30 and 40 in guest order for registers 2 and 3. The later write of 50 to
  // register 3 must stay behind it: joined to the first run, it would be replayed too early and
  // the register would end as 40.
  list.AddGuestBlock(2, Words{0x1E000000, 0x28000000});
  list.Add(3, 50);
  EXPECT_EQ(DataOf(list), (Words{0x02000002, 1, 10, 20, 0x01000002, 2, 0x1E000000, 0x28000000,
                                 0x02000001, 3, 50}));
  Words registers(4);
  ApplyRegisterWrites(list.data(), registers);
  EXPECT_EQ(registers, (Words{0, 10, 30, 50}));
}

TEST(WriteListTest, SwapsEveryWordOfALongGuestBlock) {
  WriteList list;
  Words guest, expected = {0};
  // 0x11223301 comes out as 0x01332211, so the counter moves to the top byte and a missed or
  // misplaced word shows.
  for (uint32_t i = 1; i <= 11; ++i) {
    guest.push_back(0x11223300 + i);
    expected.push_back(0x00332211 | i << 24);
  }
  list.AddGuestBlock(1, guest);
  Words registers(expected.size() + 1);
  ApplyRegisterWrites(list.data(), registers);
  // The register file is one word longer than the data, and the zero there shows that nothing was
  // written past the run.
  expected.push_back(0);
  EXPECT_EQ(registers, expected);
}

// Lengths on both sides of every step that the replay copies in, in both byte orders, each run
// after a first one that leaves it unaligned.
TEST(WriteListTest, ReplaysRunsOfEveryLengthInBothOrders) {
  for (uint32_t length = 0; length <= 19; ++length) {
    WriteList list;
    Words guest, expected = {0, 0x44332211};
    // One word at register 1 makes the next run start at register 2, whatever its length.
    list.AddGuestBlock(1, Words{0x11223344});
    for (uint32_t i = 0; i < length; ++i) {
      guest.push_back(0xA0B0C000 + i);
      expected.push_back(0x00C0B0A0 | i << 24);
    }
    list.AddGuestBlock(2, guest);
    // The host-order run begins right after the guest one, so a replay that copies too much or too
    // little of the first disturbs the second.
    const uint32_t host_first = static_cast<uint32_t>(expected.size());
    for (uint32_t i = 0; i < length; ++i) {
      list.Add(host_first + i, 0x5000 + i);
      expected.push_back(0x5000 + i);
    }
    expected.push_back(0);
    Words registers(expected.size(), 0);
    ApplyRegisterWrites(list.data(), registers);
    EXPECT_EQ(registers, expected) << length << " words a run";
  }
}

TEST(WriteListTest, SwapsTheSameWayWithOrWithoutWideSteps) {
  Words values;
  for (uint32_t i = 0; i < 21; ++i) values.push_back(0x01020300 + i);
  for (const bool wide : {false, true}) {
    // Without support for the wide steps on this machine, only the plain path is checked.
    if (wide && !SwapsWide()) continue;
    for (size_t length = 0; length <= values.size(); ++length) {
      // The extra element keeps its 7 unless the copy runs over.
      Words swapped(length + 1, 7);
      CopySwapped(std::span(values).first(length), swapped.data(), wide);
      for (size_t i = 0; i < length; ++i) {
        EXPECT_EQ(swapped[i], 0x00030201u | uint32_t(i) << 24) << wide << " " << length;
      }
      EXPECT_EQ(swapped[length], 7u) << "wrote past the end";
    }
  }
}

TEST(WriteListTest, TellsTheGroupsOfTheRegistersWritten) {
  // Bit 0 stands for everything below 0x2000. Bits 1 to 32 cover the draw state from 0x2000 to
  // 0x23FF at 32 registers each, so 0x201F and 0x2020 fall into bits 1 and 2. From there on a bit
  // covers a whole range, up to bit 37, which is why the mask needs more than 32 bits.
  struct Case {
    uint32_t first, count;
    RegisterGroups groups;
  } const cases[] = {
      {0x0100, 1, 1},                           // below the draw state
      {0x2000, 1, 1 << 1},                      // the draw state's first group
      {0x201F, 2, 1 << 1 | 1 << 2},             // across two of its groups
      {0x23FF, 1, RegisterGroups{1} << 32},     // its last
      {0x3000, 1, RegisterGroups{1} << 33},     // up to the float constants
      {0x4000, 64, RegisterGroups{1} << 34},    // the float constants
      {0x47F0, 0x20, RegisterGroups{3} << 34},  // into the fetch constants
      {0x4900, 40, RegisterGroups{1} << 36},    // the bool and loop constants
      {0x49FF, 2, RegisterGroups{3} << 36},     // and past them
      {0x5000, 3, RegisterGroups{1} << 37},     // the last registers
  };
  for (const Case& c : cases) {
    WriteList list;
    // The values are zeros going into zeroed registers: a group counts as written even if no value
    // in it changes.
    list.AddGuestBlock(c.first, Words(c.count));
    Words registers(qor::graphics::reg::kCount);
    EXPECT_EQ(ApplyRegisterWrites(list.data(), registers), c.groups) << std::hex << c.first;
  }
  // A run without data must not report the group of its first register.
  WriteList empty_run;
  empty_run.AddGuestBlock(0x2000, Words{});
  Words registers(qor::graphics::reg::kCount);
  EXPECT_EQ(ApplyRegisterWrites(empty_run.data(), registers), 0u);
}

TEST(ProgramCacheTest, KnowsProgramsByTheirBytesAndKeepsReplacedOnes) {
  ProgramCache cache;
  const auto load = [&](uint32_t address, std::string_view microcode, bool immediate = false) {
    return cache.Load({.address = address, .dwords = 1, .immediate = immediate},
                      common::AsBytes(microcode), CallId::kDrawVertices);
  };
  // Programs are compared by pointer. The same bytes give the same program at another address, and
  // again after other bytes were loaded at the first one. The immediate flag tells two programs
  // apart even with equal bytes, and a program keeps the address it was first loaded from.
  const Program* first = load(0x1000, "aaaa");
  EXPECT_EQ(load(0x2000, "aaaa"), first);
  EXPECT_NE(load(0x1000, "bbbb"), first);
  EXPECT_EQ(load(0x1000, "aaaa"), first);
  EXPECT_NE(load(0x3000, "aaaa", true), first);
  EXPECT_EQ(first->microcode, Words{0x61616161});
  EXPECT_EQ(first->address, 0x1000u);
}

TEST(DeviceLayoutTest, NamesWhatIsMissing) {
  test::CapturedLog log;
  Profile::DeviceLayout layout = GameProfile().device;
  // 63 is the last bit accepted and 64 is reported like an absent field. The log holds one line in
  // all, so the complete layout passes silently.
  layout.fetch_dirty_slot0_bit = 63;
  EXPECT_TRUE(DeviceLayoutComplete(layout, "renderer"));
  layout.fetch_constants = layout.command_buffer_write = Profile::kAbsent;
  layout.fetch_dirty_slot0_bit = 64;
  EXPECT_FALSE(DeviceLayoutComplete(layout, "renderer"));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "[kestrane] renderer: the profile's device layout lacks "
                             "command_buffer_write, fetch_dirty_slot0_bit, fetch_constants; off"});
}

TEST(StateTrackerTest, TakesOnlyDirtyAndChangedConstantsFromTheDevice) {
  CapturedGame game({}, CapturedGame::kRenderer);
  game.Draw();
  game.device.SetVertexConstants(0, {1, 2, 3, 4});
  // Marks constant 8 as dirty without changing its value, so no run for 0x4020 may appear.
  game.device.SetVertexConstants(8, {0, 0, 0, 0});
  // Pixel constant 251 starts at 0x4400 + 4 * 251 = 0x47EC, and its two vectors reach 0x47F3.
  // Constants are taken in blocks of 16 registers, so this touches 0x47E0 and 0x47F0, which join
  // into one run of 32.
  game.device.SetPixelConstants(251, {0, 0, 0, 5, 0, 0, 0, 6});
  game.device.SetTexture(1, game.texture);
  // Written straight into the device's memory with no dirty mark, so the tracker must not pick it
  // up and the register stays 0.
  game.machine.guest().Write<float>(game.device.address() + 0x780 + 16 * 100, 7);  // Not marked.
  game.Draw();

  EXPECT_EQ(DeviceRuns(game.recorder.last_writes),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0x4000, 16}, {0x47E0, 32}}));
  EXPECT_EQ(game.recorder.registers[0x4001], std::bit_cast<uint32_t>(2.0f));
  EXPECT_EQ(game.recorder.registers[0x47F3], std::bit_cast<uint32_t>(6.0f));
  // The fetch constant arrives although no guest-order run covers it, so it travels in host order.
  EXPECT_EQ(game.recorder.registers[0x4808], 31u << 13 | 31);
  EXPECT_EQ(game.recorder.registers[0x4000 + 4 * 100], 0u);
}

TEST(StateTrackerTest, AFetchConstantFromAPacketWinsUntilItsSlotIsDirty) {
  constexpr uint32_t kStream0Size = 0x48BF;
  CapturedGame game({}, CapturedGame::kRenderer);
  game.Draw();
  // Two vertices of 8 bytes give the stream a size of 16 for this draw alone. The draw after it
  // must be back at the 24 bytes of the whole triangle.
  game.device.DrawUP(Primitive::kLineList, std::span(game.kTriangle, 2));
  game.Draw();
  EXPECT_EQ(game.recorder.draws[0][kStream0Size], 24u | 2);
  EXPECT_EQ(game.recorder.draws[1][kStream0Size], 16u | 2);
  EXPECT_EQ(game.recorder.draws[2][kStream0Size], 24u | 2);
}

TEST(StateTrackerTest, CutsADeviceBlockAtTheEndOfTheRegisterFile) {
  constexpr uint32_t kOffset = 0x2A50;
  Profile profile = GameProfile();
  // Eight registers are asked for where only two remain, so the run is cut to 2 and the last
  // register gets the second word, 0x101.
  profile.register_blocks.back() = {kOffset, reg::kCount - 2, 8};
  CapturedGame game({}, CapturedGame::kRenderer, {}, profile);
  for (uint32_t i = 0; i < 8; ++i) {
    game.machine.guest().Write<uint32_t>(game.device.address() + kOffset + 4 * i, 0x100 + i);
  }
  game.Draw();
  EXPECT_EQ(DeviceRuns(game.recorder.last_writes).back(),
            (std::pair<uint32_t, uint32_t>{reg::kCount - 2, 2}));
  EXPECT_EQ(game.recorder.registers[reg::kCount - 1], 0x101u);

  // The observer's record reads the same block and has to stop at the same register.
  const StateTracker tracker(profile, {.observer = true});
  const Packets packets;
  const observer::DrawRecord record({.packets = &packets}, tracker, profile, 0, 1);
  EXPECT_EQ(record.render_state.back().reg, reg::kCount - 1);
}

// A profile's block that lies wholly past the register file loads nothing; the others still do.
TEST(StateTrackerTest, LeavesOutADeviceBlockPastTheRegisterFile) {
  Profile profile = GameProfile();
  profile.register_blocks.back() = {0x2A50, reg::kCount + 1, 8};
  CapturedGame game({}, CapturedGame::kRenderer, {}, profile);
  game.Draw();
  const auto runs = DeviceRuns(game.recorder.last_writes);
  // With no runs at all the loop below would check nothing and pass.
  ASSERT_FALSE(runs.empty());
  for (const auto& [first, count] : runs) EXPECT_LE(first + count, reg::kCount) << first;
}

// One test, because each message is logged once in a process.
TEST(StateTrackerTest, HandsAnInlineDrawOverOnlyIfItsSpaceWasFilled) {
  CapturedGame game({}, CapturedGame::kRenderer);
  const d3d::Query query = game.device.CreateQuery();
  // The fate of an inline draw is settled at the next device call, for which BeginQuery stands
  // here. Events left from earlier steps are taken out first, so that the result holds this round
  // only.
  const auto events_of = [&](bool filled, const Words& own_packets) {
    game.recorder.TakeEvents();
    game.device.BeginVertices(Primitive::kTriangleList, game.kTriangle);
    if (filled) game.device.EndVertices();
    game.device.WritePackets(own_packets);
    game.device.BeginQuery(query);
    return game.recorder.TakeEvents();
  };
  const std::vector<std::string> drawn = {"BeginVertices", "EndVertices", "=EndVertices",
                                          "QueryIssue", "=QueryIssue"};
  const std::vector<std::string> dropped = {"BeginVertices", "QueryIssue", "=QueryIssue"};

  EXPECT_EQ(events_of(true, {}), drawn);
  EXPECT_EQ(game.log.Count("inline draw"), 0);
  // Both cases come up twice, yet each message below may be counted once. Four zero words are 16
  // bytes of filler packets, enough to count as the game's own.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(events_of(true, Words(4)), drawn);
    EXPECT_EQ(events_of(false, {}), dropped);
  }
  EXPECT_EQ(game.log.Count("followed by 16 bytes of the game's own packets before the next device "
                           "call: drawn (D88)"),
            1);
  EXPECT_EQ(game.log.Count("not committed before the next device call: dropped (D77)"), 1);

  game.device.DrawInline(Primitive::kTriangleList, game.kTriangle);
  // Serves as the next device call, after which the recorder must have seen the device's address
  // in r3.
  game.device.SetTexture(0, {});
  EXPECT_EQ(game.recorder.last_r3, game.device.address());
}

}  // namespace
}  // namespace kestrane
