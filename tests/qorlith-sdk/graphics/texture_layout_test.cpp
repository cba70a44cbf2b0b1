/*
 * Checks how texture fetch constants are decoded and where texel blocks and mip levels lie in
 * guest memory. The fetch tests build constants from raw words and compare the decoded fields. The
 * tiling tests compare known offsets, then walk whole boxes of blocks to show that no two share
 * bytes and none passes the computed extent. The layout tests build on this with complete
 * descriptions, covering packed mip tails, linear rows, cubes, 3D textures and sizes too large to
 * represent.
 */
#include "qorlith-sdk/src/graphics/texture_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <vector>

#include "qorlith-sdk/src/graphics/texture_fetch.h"
#include "qorlith-sdk/src/graphics/texture_tiling.h"

namespace qor::graphics::texture_util {
namespace {

using xenos::TextureDimension;
using enum xenos::TextureFormat;

xenos::TextureFetchConstant Fetch(std::array<uint32_t, 6> words) {
  return std::bit_cast<xenos::TextureFetchConstant>(words);
}

TEST(TextureFetch, SizeAndMipsKeepOnlyLevelsThatExist) {
  constexpr uint32_t kSize = 255 | 63 << 13 | 9u << 26;  // 256 x 64, and 10 slices if stacked.
  constexpr uint32_t k2D = 1 << 9, kCube = 3 << 9, kStacked = 1 << 10, kBase = 0xE0005000,
                     kMips = 0x9000;
  // Packs the lowest and highest mip level into the fifth word of the constant.
  const auto levels = [](uint32_t lowest, uint32_t highest) { return lowest << 2 | highest << 6; };
  const struct {
    std::array<uint32_t, 6> words;
    // In order: width, height and depth, each minus one, then the base page, the mip page, and the
    // lowest and highest level. The page is the address without its top bits, in 4 KiB units, so
    // 0xE0005000 gives 5. Without a mip address only level 0 remains, and without a base the
    // lowest level becomes 1. A highest level of 15 is cut to what the size allows, such as 8 for
    // a width of 256.
    std::array<uint32_t, 7> expected;
  } kCases[] = {
      {{0, kBase, kSize, 0, levels(0, 15), k2D}, {255, 63, 0, 5, 0, 0, 0}},
      {{0, kBase | kStacked, kSize, 0, levels(0, 15), k2D | kMips}, {255, 63, 9, 5, 9, 0, 8}},
      {{0, kBase, kSize, 0, levels(0, 0), kCube | kMips}, {255, 63, 5, 5, 0, 0, 0}},
      {{0, 0, kSize, 0, levels(0, 3), k2D | kMips}, {255, 63, 0, 0, 9, 1, 3}},
      {{0, kBase, kSize, 0, levels(2, 1), k2D | kMips}, {255, 63, 0, 0, 9, 2, 2}},
      {{0, kBase, 3 | 7 << 11 | 31 << 22, 0, levels(0, 9), 2 << 9 | kMips}, {3, 7, 31, 5, 9, 0, 5}},
  };
  for (const auto& [words, expected] : kCases) {
    EXPECT_EQ((std::bit_cast<std::array<uint32_t, 7>>(FetchSizeAndMips(Fetch(words)))), expected);
  }
}

TEST(TextureFetch, ConstantsAreSignedOnlyBesideSignedComponents) {
  // Each component has a 2-bit sign field and a 3-bit swizzle selector, with x in the lowest bits.
  const auto signs = [](uint32_t fetch_signs, uint32_t swizzle) {
    return SwizzleSigns(Fetch({fetch_signs << 2, 0, 0, swizzle << 1}));
  };
  EXPECT_EQ(signs(0b11'10'01'00, xenos::MakeSwizzle(3, 2, 1, 0)), 0b00'01'10'11);
  // Selectors 4 and 5 are constants. They count as signed only if the components that the swizzle
  // reads, here x and y, are all signed. If it reads none, all four sign fields have to be signed,
  // so 0x15 gives 0.
  EXPECT_EQ(signs(0b00'00'01'01, xenos::MakeSwizzle(0, 1, 4, 5)), 0x55);
  EXPECT_EQ(signs(0b00'00'00'01, xenos::MakeSwizzle(0, 1, 4, 5)), 0x01);
  EXPECT_EQ(signs(0x55, xenos::kSwizzleZeros), 0x55);
  EXPECT_EQ(signs(0x15, xenos::kSwizzleZeros), 0);
}

TEST(TextureFetch, MissingAxesClampToTheEdge) {
  // The constant is 2D, so the z mode 7 is replaced by 2, clamp to edge, while x and y keep 1 and
  // 6.
  const ClampModes modes = AddressModes(Fetch({1 << 10 | 6 << 13 | 7 << 16, 0, 0, 0, 0, 1 << 9}));
  EXPECT_EQ((std::bit_cast<std::array<uint32_t, 3>>(modes)), (std::array{1u, 6u, 2u}));
}

TEST(Tiling, KnownOffsets) {
  // Each case holds x, y and the expected byte offset for 4-byte blocks. Moving 32 blocks to the
  // right enters the next tile, which starts after 32 * 32 * 4 = 4096 bytes.
  const std::array<int32_t, 3> kCases[] = {{1, 0, 4},  {4, 0, 32},    {0, 1, 16},
                                           {8, 0, 64}, {0, 16, 2048}, {32, 0, 4096}};
  for (const auto& [x, y, offset] : kCases) EXPECT_EQ(TiledOffset2D(x, y, 64, 2), offset);
  EXPECT_EQ(TiledExtent2D(32, 32, 32, 2), 4096u);
}

// Whether every block of a box has bytes of its own below `extent`.
template <typename OffsetOf>
bool FitsWithoutCollisions(std::array<int32_t, 3> size, uint32_t block_log2, uint64_t extent,
                           OffsetOf offset_of) {
  std::vector<char> taken(extent >> block_log2);
  // Turns one counter into coordinates, with x running fastest, then y, then z.
  for (int32_t i = 0; i < size[0] * size[1] * size[2]; ++i) {
    const uint32_t offset = offset_of(i % size[0], i / size[0] % size[1], i / size[0] / size[1]);
    const uint32_t block = offset >> block_log2;
    // The first test catches offsets that are not a multiple of the block size. The bounds test
    // must come before the lookup in `taken`, which marks the block and fails on a second visit.
    if (block << block_log2 != offset || block >= taken.size() || taken[block]++) return false;
  }
  return true;
}

TEST(Tiling, BlocksNeitherCollideNorLeaveTheExtent) {
  // Widths such as 130 and heights such as 33 are not multiples of the 32-block tile, so the
  // offset and extent functions must round them the same way.
  const std::array<int32_t, 3> kSizes[] = {{32, 32, 4}, {96, 40, 6}, {64, 96, 9}, {130, 33, 2}};
  for (uint32_t b = 0; b <= 4; ++b) {
    for (const auto& size : kSizes) {
      const int32_t w = size[0], h = size[1];
      SCOPED_TRACE(testing::Message() << w << "x" << h << ", " << (1 << b) << " bytes");
      EXPECT_TRUE(
          FitsWithoutCollisions({w, h, 1}, b, TiledExtent2D(w, h, w, b),
                                [&](int x, int y, int) { return TiledOffset2D(x, y, w, b); }));
      EXPECT_TRUE(FitsWithoutCollisions(
          size, b, TiledExtent3D(w, h, size[2], w, h, b),
          [&](int x, int y, int z) { return TiledOffset3D(x, y, z, w, h, b); }));
    }
  }
}

GuestTextureDescription Square(uint32_t side) {
  // The pitch counts units of 32 texels, rounded up: a side of 256 gives 8 and a side of 16 gives
  // 1. The highest level is deliberately larger than these sizes allow.
  return {.pitch = (side + 31) / 32,
          .width = side,
          .height = side,
          .tiled = true,
          .format = k_8_8_8_8,
          .packed_mips = true,
          .highest_level = 15};
}

TEST(GuestLayout, SmallLevelsShareAPackedTail) {
  const GuestLayout layout = ComputeGuestLayout(Square(256)).value();
  EXPECT_EQ(layout.max_level, 8u);
  EXPECT_EQ(layout.packed_level, 4u);
  EXPECT_EQ(layout.base.level_data_extent, 0x40000u);
  // Levels 1, 2 and 3 take 0x10000, 0x4000 and 0x1000 bytes, which puts the packed tail at
  // 0x15000. The tail fills one 32 x 32 tile of 0x1000 bytes, giving a total of 0x16000.
  EXPECT_EQ(layout.mip_offsets, (std::array<uint32_t, 14>{0, 0, 0x10000, 0x14000, 0x15000}));
  EXPECT_EQ(layout.mips_total_extent, 0x16000u);
  EXPECT_EQ(layout.mips[4].x_extent, 32u);

  // Level 3 is still 32 x 32 and gets a place of its own. Offsets are in blocks, so for k_DXT1 a
  // step of 2 means 8 texels.
  EXPECT_EQ(PackedLevelOffset(256, 256, 1, k_8_8_8_8, 3), std::nullopt);
  EXPECT_EQ(PackedLevelOffset(256, 256, 1, k_8_8_8_8, 4), (BlockOffset{16, 0, 0}));
  EXPECT_EQ(PackedLevelOffset(256, 256, 1, k_8_8_8_8, 7), (BlockOffset{0, 8, 0}));
  EXPECT_EQ(PackedLevelOffset(256, 64, 1, k_DXT1, 3), (BlockOffset{0, 2, 0}));
  EXPECT_EQ(PackedLevelOffset(256, 64, 1, k_DXT1, 5), (BlockOffset{8, 0, 0}));
  EXPECT_EQ(PackedLevelOffset(16, 16, 256, k_8, 5), (BlockOffset{0, 2, 12}));
}

TEST(GuestLayout, ATinyTexturesMipsAreEntryZero) {
  const GuestLayout layout = ComputeGuestLayout(Square(16)).value();
  EXPECT_EQ(layout.packed_level, 0u);
  // The whole chain fits in one packed tile of 32 * 32 * 4 bytes, stored at index 0, and index 1
  // stays empty.
  EXPECT_EQ(layout.mips[0].level_data_extent, 4096u);
  EXPECT_EQ(layout.mips[1].level_data_extent, 0u);
  EXPECT_EQ(layout.mips_total_extent, 4096u);
}

TEST(GuestLayout, LinearMipRowsAreAlignedAndCubesHaveSixSlices) {
  const GuestLayout layout = ComputeGuestLayout({.dimension = TextureDimension::kCube,
                                                 .pitch = 3,
                                                 .width = 70,
                                                 .height = 70,
                                                 .format = k_8,
                                                 .highest_level = 1})
                                 .value();
  EXPECT_EQ(layout.base.row_pitch, 96u);
  // A slice of 96 rows of 96 bytes is 9216 bytes, rounded up to 12288. After five such slices the
  // sixth counts only to its last texel: 69 full rows and 70 bytes.
  EXPECT_EQ(layout.base.level_data_extent, 5 * 12288 + 69 * 96 + 70u);
  EXPECT_EQ(layout.mips[1].row_pitch, 256u);
}

TEST(GuestLayout, A3DMipsExtentReachesItsLastBlock) {
  const GuestLayout layout = ComputeGuestLayout({.dimension = TextureDimension::k3D,
                                                 .pitch = 2,
                                                 .width = 64,
                                                 .height = 136,
                                                 .depth_or_array_size = 16,
                                                 .tiled = true,
                                                 .format = k_8_8_8_8,
                                                 .highest_level = 1})
                                 .value();
  const GuestLayout::Level& level = layout.mips[1];
  EXPECT_TRUE(
      FitsWithoutCollisions({32, 68, 8}, 2, level.level_data_extent, [&](int x, int y, int z) {
        // The row pitch is in bytes, so dividing by 4 gives the pitch in blocks that the tiling
        // function expects.
        return TiledOffset3D(x, y, z, level.row_pitch / 4, level.z_slice_stride, 2);
      }));
}

TEST(GuestLayout, ExtremeSizesAreRefusedRatherThanWrapped) {
  GuestTextureDescription texture = Square(8192);
  texture.format = k_32_32_32_32_FLOAT;
  // One slice takes 8192 * 8192 * 16 = 2^30 bytes, so four reach 2^32, which would wrap to 0 in 32
  // bits.
  texture.depth_or_array_size = 4;
  EXPECT_FALSE(ComputeGuestLayout(texture));
  texture.has_base = false;
  EXPECT_FALSE(ComputeGuestLayout(texture));
  texture.depth_or_array_size = 0;
  EXPECT_EQ(ComputeGuestLayout(texture).value().mips_total_extent, 0u);

  // The width alone would allow 24 levels below the base, but the result is capped by the number
  // of levels a texture can have.
  const auto longest = ComputeGuestLayout(
      {.dimension = TextureDimension::k1D, .width = 1 << 24, .format = k_8, .highest_level = 15});
  EXPECT_EQ(longest.value().max_level, xenos::kMaxTextureLevels - 1);
}

}  // namespace
}  // namespace qor::graphics::texture_util
