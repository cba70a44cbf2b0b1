/*
 * Works out how a texture lies in guest memory: its pitches, strides and extents, where its mip
 * levels start, and at which byte a block of a tiled level begins. TextureLayout::Of hands the
 * fetch constant to a LayoutBuilder, which measures the base level and then the mips, and gives
 * nothing if a level does not fit in physical memory. Small mips can share one packed tail, whose
 * first level must be known before any level is measured. The extent functions and the TiledOffset
 * functions use the same address scheme, so a change to one has to be carried over to the other.
 */
#include "standin/title/d3d/texture_layout.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace sample::d3d {
namespace {

using xenos::TextureDimension;

// Width and height of a block, and bits per texel, in the order of the formats' numbers.
constexpr BlockFormat kBlockFormats[xenos::kTextureFormatCount] = {
    {1, 1, 1},   {1, 1, 1},  {1, 1, 8},  {1, 1, 16},  {1, 1, 16}, {1, 1, 16}, {1, 1, 32},
    {1, 1, 32},  {1, 1, 8},  {1, 1, 8},  {1, 1, 16},  {2, 1, 16}, {2, 1, 16}, {1, 1, 32},
    {1, 1, 32},  {1, 1, 16}, {1, 1, 32}, {1, 1, 32},  {4, 4, 4},  {4, 4, 8},  {4, 4, 8},
    {1, 1, 64},  {1, 1, 32}, {1, 1, 32}, {1, 1, 16},  {1, 1, 32}, {1, 1, 64}, {1, 1, 16},
    {1, 1, 32},  {1, 1, 64}, {1, 1, 16}, {1, 1, 32},  {1, 1, 64}, {1, 1, 32}, {1, 1, 64},
    {1, 1, 128}, {1, 1, 32}, {1, 1, 64}, {1, 1, 128}, {4, 1, 8},  {2, 1, 16}, {1, 1, 16},
    {1, 1, 32},  {1, 1, 8},  {4, 1, 8},  {1, 1, 16},  {1, 1, 16}, {1, 1, 16}, {1, 1, 32},
    {4, 4, 8},   {1, 1, 32}, {4, 4, 4},  {4, 4, 8},   {4, 4, 8},  {1, 1, 32}, {1, 1, 32},
    {1, 1, 32},  {1, 1, 96}, {4, 4, 4},  {4, 4, 4},   {4, 4, 4},  {4, 4, 4},  {1, 1, 32},
    {1, 1, 32},
};

// Levels whose shorter side is at most 16 texels, 2 to the power of 4, go into the packed tail.
constexpr uint32_t kPackedSideLog2 = 4;
constexpr uint32_t kLinearMipRowAlignment = 256;
constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

// For unsigned values and a divisor above 0: 5 by 4 gives 2. The sum must not overflow.
template <typename T>
constexpr T DivideUp(T value, T divisor) {
  return (value + divisor - 1) / divisor;
}
// The multiple need not be a power of two. A value that already fits stays the same, and 33 goes
// up to 64 for a multiple of 32.
template <typename T>
constexpr T AlignUp(T value, T multiple) {
  return DivideUp(value, multiple) * multiple;
}
// 5 gives 3 and 1 gives 0. A value of 0 would wrap round to 32, but sizes here are stored less one
// and so start at 1.
constexpr uint32_t CeilLog2(uint32_t value) {
  return std::bit_width(value - 1);
}
// A side never shrinks below one texel: 5 goes 5, 2, 1, 1.
constexpr uint32_t AtLevel(uint32_t size, uint32_t level) {
  return std::max(size >> level, 1u);
}
constexpr uint32_t TilesIn(uint32_t blocks) {
  return DivideUp(blocks, kTileSize);
}

// For 256 by 64 this is level 2, which measures 64 by 16. If the shorter side is 16 or less it is
// level 0, and the maximum keeps the subtraction from going below zero.
constexpr uint32_t FirstPackedLevel(uint32_t width, uint32_t height) {
  return std::max(CeilLog2(std::min(width, height)), kPackedSideLog2) - kPackedSideLog2;
}

// Spreads an offset so that bits 6, 7 and 11 are free for the bank bits that callers add. The low
// six bits stay, the next three move up by 2 and the rest by 3: 0x240 becomes 0x1100.
template <typename T>
constexpr T MakeRoomForBankBits(T offset) {
  return ((offset & ~T{0x1FF}) << 3) + ((offset & 0x1C0) << 2) + (offset & 0x3F);
}

// Two neighbouring rows take turns every 16 bytes, and bit 4 tells which row it is: offset 0x10 in
// an odd row becomes 0x30.
constexpr uint32_t InterleaveRows(uint32_t offset_in_row, int32_t y) {
  return ((offset_in_row & ~0xFu) << 1) + ((y & 1) << 4) + (offset_in_row & 0xF);
}

// The bytes from a tiled level's start to the end of its last block.
uint64_t TiledExtent2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                       uint32_t bytes_per_block_log2) {
  if (right == 0 || bottom == 0) return 0;
  const uint64_t last_tile = uint64_t{TilesIn(pitch)} * ((bottom - 1) >> 5) + ((right - 1) >> 5);
  constexpr uint32_t kSmallBlockReach[] = {0xA00, 0xC00};
  // Bank bits scatter a tile's blocks, so small blocks reach further than their own size: 1024
  // blocks of one byte end at 0xA00. From four bytes on, a tile fills its range without gaps.
  const uint32_t reach = bytes_per_block_log2 < 2 ? kSmallBlockReach[bytes_per_block_log2]
                                                  : kTileSize * kTileSize << bytes_per_block_log2;
  return MakeRoomForBankBits(last_tile << (bytes_per_block_log2 + 7)) + reach;
}

uint64_t TiledExtent3D(uint32_t right, uint32_t bottom, uint32_t back, uint32_t pitch,
                       uint32_t height, uint32_t bytes_per_block_log2) {
  if (right == 0 || bottom == 0 || back == 0) return 0;
  const uint64_t row_tiles = TilesIn(pitch);
  const uint64_t last_layer = (back - 1) >> 2;
  // Tile rows of a 3D texture are 16 blocks high, so each 32 rows of blocks count as two.
  const uint64_t last_tile_row = (TilesIn(height) * last_layer + ((bottom - 1) >> 5)) * 2;
  const uint64_t last_tile = row_tiles * last_tile_row + ((right - 1) >> 5);
  // These are the bank bits that TiledOffset3D gives the first block of an odd layer: 0x80 and
  // 0x800.
  const uint64_t odd_layer_bank_bits = last_layer & 1 ? 0x880 : 0;
  const uint64_t origin =
      MakeRoomForBankBits(last_tile << (bytes_per_block_log2 + 8)) | odd_layer_bank_bits;
  // The reach covers a pair of tile rows, and the second one starts a whole row of tiles later, so
  // it grows with the pitch. One-byte blocks differ because an odd tile count then lands in bit 8,
  // which moves up by 2 and not by 3.
  const uint64_t reach = bytes_per_block_log2 == 0
                             ? (row_tiles >> 1) * 0x1000 + (row_tiles & 1) * 0x400 + 0xC00
                             : (row_tiles + 1) * 0x800 << bytes_per_block_log2;
  return origin + reach;
}

// Measures a single texture. It keeps a reference to the fetch constant, which must outlive it,
// and is meant for one call of Build.
class LayoutBuilder {
 public:
  explicit LayoutBuilder(const xenos::TextureFetchConstant& fetch)
      : fetch_(fetch),
        size_(TextureSize::Of(fetch)),
        format_(BlockFormat::Of(fetch.format)),
        width_(size_.width_minus_1 + 1),
        height_(Is(TextureDimension::k1D) ? 1 : size_.height_minus_1 + 1),
        depth_(Is(TextureDimension::k3D) ? size_.depth_minus_1 + 1 : 1) {
    // Array slices and depth are kept apart: a 3D texture has one array slice however deep it is.
    layout_.array_size = Is(TextureDimension::kCube) ? xenos::kCubeFaceCount
                         : Is(TextureDimension::k2D) ? size_.depth_minus_1 + 1
                                                     : 1;
  }

  std::optional<TextureLayout> Build() {
    // The longest side decides how many levels there can be: 300 texels end at level 8, where one
    // texel is left.
    const uint32_t last_level = std::bit_width(std::max({width_, height_, depth_})) - 1;
    layout_.max_level =
        std::min<uint32_t>({last_level, fetch_.highest_level, xenos::kMaxTextureLevels - 1});
    // BlockExtent compares levels with this one, so it is set before the first FillLevel.
    layout_.packed_level =
        fetch_.packed_mips ? FirstPackedLevel(width_, height_) : TextureLayout::kNotPacked;
    if (!FillLevel(layout_.base, 0, /*is_base=*/true)) return std::nullopt;
    if (layout_.max_level > 0 && !FillMips()) return std::nullopt;
    return layout_;
  }

 private:
  // The blocks that a level's data reach along each side.
  struct Extent {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
  };

  bool Is(TextureDimension dimension) const { return fetch_.dimension == dimension; }

  bool FillMips() {
    // If even the base lies in the tail, the mips' storage starts with level 0. Otherwise level 0
    // has its own storage and the mips start at 1.
    const uint32_t first = layout_.packed_level == 0 ? 0 : 1;
    // The whole tail is measured as one level, so the loop ends at its first: a packed texture of
    // 256 by 256 fills levels 1 to 4, and level 4 covers 5 to 8 too.
    const uint32_t last = std::min(layout_.packed_level, layout_.max_level);
    uint64_t offset = 0;
    for (uint32_t index = first; index <= last; ++index) {
      TextureLayout::Level& level = layout_.mips[index];
      if (!FillLevel(level, index, /*is_base=*/false)) return false;
      const uint64_t end = offset + level.level_data_extent;
      // The check comes before the casts to 32 bits, which would otherwise cut off a large offset.
      if (end > xenos::kPhysicalMemorySize) return false;
      layout_.mip_offsets[index] = static_cast<uint32_t>(offset);
      layout_.mips_total_extent = std::max(layout_.mips_total_extent, static_cast<uint32_t>(end));
      offset += uint64_t{layout_.array_size} * level.array_slice_stride;
    }
    return true;
  }

  bool FillLevel(TextureLayout::Level& level, uint32_t index, bool is_base) const {
    // The base has its pitch in the fetch constant. Mips derive theirs from sides rounded up to a
    // power of two: a width of 300 counts as 512, so level 1 has rows of 256 texels.
    const uint32_t row_texels =
        is_base ? fetch_.pitch * kTileSize : AtLevel(std::bit_ceil(width_), index);
    const uint32_t rows = is_base ? height_ : AtLevel(std::bit_ceil(height_), index);
    const uint32_t row_blocks = AlignUp(DivideUp(row_texels, format_.width), kTileSize);

    level.row_pitch = row_blocks * format_.BytesPerBlock();
    if (!is_base && !fetch_.tiled)
      level.row_pitch = AlignUp(level.row_pitch, kLinearMipRowAlignment);
    // This stride counts rows of blocks, not bytes, and is multiplied by the row pitch below.
    level.z_slice_stride =
        Is(TextureDimension::k1D) ? 1 : AlignUp(DivideUp(rows, format_.height), kTileSize);
    const Extent extent = BlockExtent(index, is_base);

    const uint32_t z_slices = Is(TextureDimension::k3D) ? AlignUp(depth_, kTileDepth) : 1;
    const uint64_t slice_stride = AlignUp<uint64_t>(
        uint64_t{level.row_pitch} * level.z_slice_stride * z_slices, xenos::kPageSize);
    const uint64_t slice_extent = SliceDataExtent(level, extent, row_blocks);
    // The last slice counts only up to its data, without padding: six cube faces take five strides
    // and one extent.
    const uint64_t level_extent = slice_extent + (layout_.array_size - 1) * slice_stride;
    level.array_slice_stride = static_cast<uint32_t>(slice_stride);
    level.level_data_extent = static_cast<uint32_t>(level_extent);
    // The two fields above were narrowed to 32 bits and hold true values only if this returns
    // true. Callers drop the layout otherwise.
    return slice_stride <= kMaxField && level_extent <= xenos::kPhysicalMemorySize;
  }

  Extent BlockExtent(uint32_t index, bool is_base) const {
    const bool is_tail = index == layout_.packed_level;
    // As a mip, the tail's first level must reach around all levels packed with it. The base
    // measures only itself.
    const uint32_t last = is_tail && !is_base ? layout_.max_level : index;
    Extent extent;
    for (uint32_t i = index; i <= last; ++i) {
      BlockOffset origin;
      if (is_tail) {
        origin = PackedLevelOffset(width_, height_, depth_, fetch_.format, i).value_or(origin);
      }
      extent.x = std::max(extent.x, origin.x + DivideUp(AtLevel(width_, i), format_.width));
      extent.y = std::max(extent.y, origin.y + DivideUp(AtLevel(height_, i), format_.height));
      extent.z = std::max(extent.z, origin.z + AtLevel(depth_, i));
    }
    return extent;
  }

  uint64_t SliceDataExtent(const TextureLayout::Level& level, const Extent& extent,
                           uint32_t row_blocks) const {
    if (!fetch_.tiled) {
      // Rows before the last count with their full pitch, the last one only up to its final block:
      // 4 rows of 256 bytes with 10 blocks of 4 bytes need 808 bytes.
      const uint64_t last_row = uint64_t{extent.z - 1} * level.z_slice_stride + extent.y - 1;
      return last_row * level.row_pitch + uint64_t{extent.x} * format_.BytesPerBlock();
    }
    if (Is(TextureDimension::k3D)) {
      return TiledExtent3D(extent.x, extent.y, extent.z, row_blocks, level.z_slice_stride,
                           format_.BytesPerBlockLog2());
    }
    return TiledExtent2D(extent.x, extent.y, row_blocks, format_.BytesPerBlockLog2());
  }

  // Members are initialised in this order, and the sizes below ask for the dimension through this
  // reference, so it has to stay first.
  const xenos::TextureFetchConstant& fetch_;
  const TextureSize size_;
  const BlockFormat format_;
  const uint32_t width_;
  const uint32_t height_;
  const uint32_t depth_;
  TextureLayout layout_;
};

}  // namespace

BlockFormat BlockFormat::Of(xenos::TextureFormat format) {
  // The remainder keeps the index inside the table for any format number.
  return kBlockFormats[static_cast<uint32_t>(format) % xenos::kTextureFormatCount];
}

uint32_t BlockFormat::BytesPerBlockLog2() const {
  // Rounds down, so 12 bytes give 3. The lowest bit is set so that a block of less than one byte
  // gives 0 and does not wrap.
  return std::bit_width(BytesPerBlock() | 1) - 1;
}

TextureSize TextureSize::Of(const xenos::TextureFetchConstant& fetch) {
  const auto field = [&](uint32_t first, uint32_t count) {
    return fetch.size >> first & ((1u << count) - 1);
  };
  switch (fetch.dimension) {
    case TextureDimension::k1D:
      return {field(0, 24)};
    case TextureDimension::k2D:
      // Sizes stay less by one, as they are stored. The slice bits count only for a stacked
      // texture, and a plain one gets a single slice.
      return {field(0, 13), field(13, 13), fetch.stacked ? field(26, 6) : 0};
    case TextureDimension::k3D:
      return {field(0, 11), field(11, 11), field(22, 10)};
    default:
      return {field(0, 13), field(13, 13), xenos::kCubeFaceCount - 1};
  }
}

std::optional<TextureLayout> TextureLayout::Of(const xenos::TextureFetchConstant& fetch) {
  return LayoutBuilder(fetch).Build();
}

std::optional<BlockOffset> PackedLevelOffset(uint32_t width, uint32_t height, uint32_t depth,
                                             xenos::TextureFormat format, uint32_t level) {
  const uint32_t first_packed = FirstPackedLevel(width, height);
  if (level < first_packed) return std::nullopt;
  const uint32_t position = level - first_packed;
  // Sides are compared after rounding up to powers of two, so 60 by 50 does not count as wide.
  const bool wide = CeilLog2(width) > CeilLog2(height);

  constexpr uint32_t kLevelsAcross = 3;
  BlockOffset offset;
  // The first three levels of the tail lie 16, 8 and 4 texels across the shorter direction.
  if (position < kLevelsAcross) {
    (wide ? offset.y : offset.x) = (1u << kPackedSideLog2) >> position;
  } else {
    const uint32_t longer_side = std::bit_ceil(wide ? width : height) >> first_packed;
    // Later levels go along the longer side, halving each time: with 16 texels at the tail's first
    // level, the fourth one lies at 8 and the fifth at 4.
    const uint32_t along = longer_side >> (position - kLevelsAcross + 1);
    (wide ? offset.x : offset.y) = along;
    if (along < kTileDepth) {
      offset.z = kTileDepth * (std::max(CeilLog2(depth), position + 1) - position);
    }
  }
  const BlockFormat block = BlockFormat::Of(format);
  // Positions were in texels so far: 16 texels are 4 blocks of a format with blocks of 4 by 4.
  return BlockOffset{offset.x / block.width, offset.y / block.height, offset.z};
}

// Takes x, y and the pitch in blocks, with x and y not negative. With blocks of 4 bytes, (0, 1)
// lies at 0x10, (8, 0) at 0x40 and (32, 0), in the next tile, at 0x1000.
int32_t TiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2) {
  const uint32_t tile = TilesIn(pitch) * (y >> 5) + (x >> 5);
  const uint32_t in_tile = ((x & 7) + ((y & 0xE) << 2)) << bytes_per_block_log2;
  const uint32_t offset = (tile << (bytes_per_block_log2 + 7)) + InterleaveRows(in_tile, y);
  // These fill the three bits that MakeRoomForBankBits left free, so adding them carries nothing
  // into other bits.
  const uint32_t bank_bits = (((x >> 3) + ((y >> 2) & 2)) & 3) << 6 | (y & 0x10) << 7;
  return static_cast<int32_t>(MakeRoomForBankBits(offset) + bank_bits);
}

int32_t TiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                      uint32_t bytes_per_block_log2) {
  const uint32_t slice_shift = bytes_per_block_log2 + 6;
  // A tile here is 32 blocks wide, 16 high and 4 deep, and each layer of four slices starts after
  // all tile rows of the one before.
  const uint32_t tile_row = TilesIn(height) * 2 * (z >> 2) + (y >> 4);
  const uint32_t tile = TilesIn(pitch) * tile_row + (x >> 5);
  const uint32_t in_tile = ((x & 7) + ((y & 6) << 2)) << bytes_per_block_log2;
  const uint32_t offset = ((tile << slice_shift & 0x0FFFFFFF) << 2) + ((z & 3) << slice_shift) +
                          InterleaveRows(in_tile, y);
  // The bank moves on with each layer of four slices. TiledExtent3D relies on this for odd layers.
  const uint32_t bank = (y >> 3) + (z >> 2);
  const uint32_t bank_bits = (((x >> 3) + bank * 2) & 3) << 6 | (bank & 1) << 11;
  return static_cast<int32_t>(MakeRoomForBankBits(offset) + bank_bits);
}

}  // namespace sample::d3d
