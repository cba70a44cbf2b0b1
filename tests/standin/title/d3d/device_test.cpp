/*
 * Drives the device on an emulated machine and checks what the GPU executes and where texels land
 * in guest memory. Draws are told apart by their first vertex, which ExecutedDraws reads from a
 * register at each draw. Finish must come before the recorded values are read, as the GPU runs
 * behind the calls.
 */
#include "standin/title/d3d/device.h"

#include <gtest/gtest.h>

#include <numeric>

#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/support/d3d/d3d_machine.h"
#include "tests/support/runtime/captured_log.h"

namespace sample::d3d {
namespace {

// One register's value at each draw that the GPU executes while this lives.
class ExecutedDraws {
 public:
  ExecutedDraws(test::D3dMachine& machine, uint32_t index)
      : graphics_(machine.graphics()), index_(index) {
    graphics_.SetDrawObserver(
        [](const void* user, const qor::system::DrawObservation* draw) {
          const auto* self = static_cast<const ExecutedDraws*>(user);
          self->values.push_back(draw->registers[self->index_]);
        },
        this);
  }
  // The observer holds a pointer to this object, so it has to go first.
  ~ExecutedDraws() { graphics_.SetDrawObserver(nullptr, nullptr); }

  // Mutable because the observer gets its user pointer as const.
  mutable std::vector<uint32_t> values;

 private:
  qor::system::IGraphicsSystem& graphics_;
  uint32_t index_;
};

TEST(SampleD3dTest, NoDrawIsLostOrRepeatedAsTheRingGoesRound) {
  test::D3dMachine machine;
  // The ring has 2 * 0x1100 = 8704 bytes. Even at a single 4-byte word each, 5000 draws need
  // 20000, so it goes round more than once.
  Device device = machine.CreateDevice({.segment_count = 2, .segment_bytes = 0x1100});
  ExecutedDraws draws(machine, reg::VGT_INDX_OFFSET);
  std::vector<uint32_t> expected(5000);
  std::iota(expected.begin(), expected.end(), 0);
  for (const uint32_t first_vertex : expected) device.Draw(Primitive::kPointList, 1, first_vertex);
  device.Finish();
  EXPECT_EQ(draws.values, expected);
}

TEST(SampleD3dTest, ATiledPassRunsOnceForEachTileThatItsDrawsAreFor) {
  test::D3dMachine machine;
  Device device = machine.CreateDevice();
  ExecutedDraws draws(machine, reg::VGT_INDX_OFFSET);
  device.BeginTiling({{0, 0, 64, 32}, {0, 32, 64, 64}});
  device.Draw(Primitive::kPointList, 1, 1);
  // Bit 0 stands for the first tile. That tile runs draws 1 and 2, the second runs only 1, and 3
  // follows once after the pass, which gives 1, 2, 1, 3.
  device.SetPredication(0b01);
  device.Draw(Primitive::kPointList, 1, 2);
  device.EndTiling();
  device.Draw(Primitive::kPointList, 1, 3);
  device.Finish();
  EXPECT_EQ(draws.values, (std::vector<uint32_t>{1, 2, 1, 3}));
}

TEST(SampleD3dTest, ATiledPassLargerThanTheRingDoesNotHang) {
  test::CapturedLog log;
  test::D3dMachine machine;
  Device device = machine.CreateDevice({.segment_count = 2, .segment_bytes = 0x1100});
  device.BeginTiling({{0, 0, 64, 32}, {0, 32, 64, 64}});
  for (int i = 0; i < 2000; ++i) device.Draw(Primitive::kPointList, 1);
  device.EndTiling();
  device.Finish();
  EXPECT_TRUE(log.Contains("outgrew the command buffer"));
  EXPECT_FALSE(log.Contains("Malformed"));
}

TEST(SampleD3dTest, TexelsLieWhereTheGpuLooksForThem) {
  test::D3dMachine machine;
  Device device = machine.CreateDevice();
  const auto numbered = [](size_t count) {
    std::vector<uint32_t> texels(count);
    // Texels are numbered row by row from 0x100, so a value tells its position: in a texture 64
    // wide, (0, 1) holds 0x100 + 64.
    std::iota(texels.begin(), texels.end(), 0x100);
    return texels;
  };
  const auto texel = [&](uint32_t address) {
    return common::LoadBig<uint32_t>(qor::guest::PhysicalHost(machine.memory(), address));
  };

  const uint32_t tiled =
      device.FetchConstant(device.CreateTexture({64, 32}, numbered(64 * 32))).BaseAddress();
  EXPECT_EQ(texel(tiled + 16), 0x100u + 64) << "(0, 1)";
  // A tile covers 32 by 32 texels of 4 bytes, or 4096 bytes, so column 32 opens the second tile.
  EXPECT_EQ(texel(tiled + 4096), 0x100u + 32) << "(32, 0)";

  const Texture mipped = device.CreateTexture(
      {.width = 32, .height = 32, .levels = 3, .tiled = false, .packed_mips = true});
  device.Upload(mipped, numbered(8 * 8), 2);
  // Level 2 is 8 by 8, so (0, 1) is number 8. It lies one row of 256 bytes down and eight texels
  // in, 288 bytes from the mip address.
  EXPECT_EQ(texel(device.FetchConstant(mipped).MipAddress() + 256 + 8 * 4), 0x100u + 8) << "(0, 1)";
  // Level 1 is 16 by 16 and needs 256 texels, so 64 are refused.
  EXPECT_THROW(device.Upload(mipped, numbered(8 * 8), 1), std::length_error);
}

}  // namespace
}  // namespace sample::d3d
