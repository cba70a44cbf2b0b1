/*
 * Feeds hand-written command packets to ReadPackets and checks what it collects from them. Read
 * places the words in guest memory through Store and runs the reader over exactly that range, so a
 * packet that outruns the words also outruns the reader's input. The last test goes through
 * StateTracker instead, which takes the packets between the device's write positions at BeginCall
 * and at EndCall.
 */
#include "kestrane/src/capture/packets.h"

#include <gtest/gtest.h>

#include "kestrane/src/capture/state_tracker.h"
#include "src/rendering/game_profile.h"
#include "standin/title/guest_frame.h"
#include "tests/support/d3d/random_packets.h"
#include "tests/support/runtime/guest_machine.h"

namespace kestrane {
namespace {

using Words = std::vector<uint32_t>;
using Writes = std::vector<RegisterWrite>;

// Headers are spelled out, so that the reader is not checked against our own packet writer.
class PacketsTest : public testing::Test {
 protected:
  // The returned range is half open: three words stored at 0xA0100000 end at 0xA010000C.
  AddressRange Store(const Words& words, uint32_t address) {
    sample::CopyWords(machine_.guest().Host(address), words.data(), 4 * words.size());
    return {address, address + 4 * static_cast<uint32_t>(words.size())};
  }
  Packets Read(const Words& words, ReadOptions options = {}) {
    Packets packets;
    ReadPackets(machine_.base(), Store(words, kBuffer), options, packets);
    return packets;
  }

  static constexpr uint32_t kBuffer = 0xA0100000;
  test::GuestMachine machine_;
};

TEST_F(PacketsTest, CollectsRegisterWrites) {
  // A header's top two bits pick the packet type, and in types 0 and 3 bits 16 to 29 hold the
  // payload length less one. So 0x00012200 writes two registers from 0x2200 on, and bit 15, as in
  // 0x0001A200, sends both words to the same register. A loop constant with index 2 lands at
  // 0x4908 + 2, while an unknown constant type leaves the index itself as the register.
  const struct {
    const char* what;
    Words words;
    Writes writes;
    // Drops runs that lie wholly in the float constants. A run from 0x47FF to 0x4800 crosses their
    // end and is kept whole, its first word included.
    bool skip_constants = false;
  } cases[] = {
      {"fillers", {0, 0x80000000, 0xC0011000, 1, 2}, {}},
      {"run", {0x00012200, 7, 8}, {{0x2200, 7}, {0x2201, 8}}},
      {"one register", {0x0001A200, 7, 8}, {{0x2200, 7}, {0x2200, 8}}},
      {"pair", {0x40000000 | 5 << 11 | 3, 7, 8}, {{3, 7}, {5, 8}}},
      {"loop constant", {0xC0012D00, 0x00030002, 9}, {{0x490A, 9}}},
      {"unknown constant type", {0xC0012D00, 0x00050002, 9}, {{2, 9}}},
      {"SET_CONSTANT2", {0xC0015500, 0xFFFF4001, 9}, {{0x4001, 9}}},
      {"indexed draw",
       {0xC0032200, 99, 0x30004, 0x1000, 3},
       {{0x21FC, 0x30004}, {0x21FA, 0x1000}, {0x21FB, 3}}},
      {"automatic draw", {0xC0023600, 0x30084, 1, 2}, {{0x21FC, 0x30084}}},
      {"predicated draw", {0xC0003601, 0x30084}, {{0x21FC, 0x30084}}},
      {"skipped constants", {0x000147FE, 1, 2, 0xC0012D00, 0x00020000, 9}, {}, true},
      {"run beyond the constants", {0x000147FF, 1, 2}, {{0x47FF, 1}, {0x4800, 2}}, true},
  };
  for (const auto& c : cases) {
    const Packets packets = Read(c.words, {.skip_constants = c.skip_constants});
    EXPECT_EQ(packets.writes, c.writes) << c.what;
    EXPECT_TRUE(packets.complete) << c.what;
  }
}

TEST_F(PacketsTest, KeepsPredicatedWritesAndLoadedConstantsApart) {
  // The packet names this data as 0xE0200000. Both addresses share the low 29 bits, 0x00200000,
  // and so mean the same physical memory.
  Store({11, 12}, 0xA0200000);
  const Packets packets = Read({0xC0012D01, 0x00040325, 5, 0xC0022F00, 0xE0200000, 8, 2});
  EXPECT_EQ(packets.writes, Writes{});
  EXPECT_EQ(packets.predicated_writes, (Writes{{0x2325, 5}}));
  EXPECT_EQ(packets.alu_loads, (Writes{{0x4008, 11}, {0x4009, 12}}));
}

TEST_F(PacketsTest, FollowsIndirectBuffersOneLevelDeep) {
  // The last word is a header for six registers with nothing after it, which makes the result
  // incomplete. The nested buffer is listed, but its write of 2 is not collected.
  Store({0x00002200, 1, 0xC0013F00, 0x300000, 2, 0x00052200}, 0xA0200000);
  Store({0x00002200, 2}, 0xA0300000);
  const Packets packets = Read({0xC0013F00, 0x200000, 6, 0x00002200, 3});
  EXPECT_EQ(packets.writes, (Writes{{0x2200, 1}, {0x2200, 3}}));
  EXPECT_EQ(packets.indirect_buffers,
            (std::vector<AddressRange>{{0x200000, 0x200018}, {0x300000, 0x300008}}));
  EXPECT_FALSE(packets.complete) << "the indirect buffer ends inside a packet";
}

TEST_F(PacketsTest, CopiesNoMoreMicrocodeThanThePacketHolds) {
  // The packet claims 100 words of microcode but holds only two. They keep the guest's byte order,
  // so 0x01020304 reads as 0x04030201 on the host.
  const Packets packets = Read({0xC0032B00, 1, 100, 0x01020304, 5}, {.copy_microcode = true});
  ASSERT_EQ(packets.program_loads.size(), 1u);
  EXPECT_EQ(packets.program_loads[0].address, kBuffer + 12);
  EXPECT_EQ(packets.microcode, (Words{0x04030201, 0x05000000}));
}

TEST_F(PacketsTest, PassesOverPacketsThatWouldBeReadOutOfBounds) {
  const Words cases[] = {
      {0xC0012F00, 0x1000, 0},         // Too short for their opcodes.
      {0xC0002700, 0x1000},            //
      {0xC0002B00, 0},                 //
      {0xC0003F00, 0x1000},            //
      {0xC0022F00, 0x1FFFFFFC, 0, 2},  // Their data runs past physical memory.
      {0xC0012700, 0x1FFFFFFC, 2},     //
      {0xC0013F00, 0x1FFFFFFC, 2},
  };
  // The register write appended to each bad packet shows that the reader steps over it by the
  // header's length and carries on.
  for (Words words : cases) {
    words.insert(words.end(), {0x00002200, 1});
    const Packets packets = Read(words, {.copy_microcode = true});
    EXPECT_FALSE(packets.complete) << std::hex << words[0];
    EXPECT_EQ(packets.writes, (Writes{{0x2200, 1}})) << std::hex << words[0];
    EXPECT_TRUE(packets.alu_loads.empty() && packets.program_loads.empty());
  }
}

// What would go wrong here is a crash, or a sanitizer's report.
TEST_F(PacketsTest, TrackerSurvivesRandomAndTruncatedPackets) {
  const uint32_t device = machine_.memory().Allocate(0x4000);
  const auto move_to = [&](uint32_t position) {
    // The device field holds the address of the last word written, four bytes before the next free
    // one.
    machine_.guest().Write<uint32_t>(device + GameProfile().device.command_buffer_write,
                                     position - 4);
  };
  StateTracker tracker(GameProfile(), {.observer = true});
  std::mt19937 random(7);
  int incomplete = 0;
  constexpr int kRounds = 20000;
  for (int i = 0; i < kRounds; ++i) {
    const CallId id = i % 2 ? CallId::kDrawVertices : CallId::kClearF;
    const AddressRange range = Store(test::RandomPackets(random), kBuffer);
    move_to(range.begin);
    tracker.BeginCall(id, device, machine_.base(), false);
    // Taking off 0 to 7 bytes gives whole lists, lists short of a word, and positions off a word
    // boundary.
    move_to(range.end - random() % 8);
    incomplete += !tracker.EndCall(id, machine_.base(), false)->packets->complete;
  }
  EXPECT_GT(incomplete, 0);
  EXPECT_LT(incomplete, kRounds);
}

}  // namespace
}  // namespace kestrane
