/*
 * Computes where the levels of a guest texture lie and how much memory their data reaches. Build
 * finds the last level and the first packed one, then fills the base and the mips through
 * FillLevel, which sets pitches and strides and turns the blocks in use into byte extents. Small
 * mips share one packed level, inside which PackedLevelOffset places them. Strides are aligned
 * spacing, while extents follow the blocks that hold data.
 */
#include "qorlith-sdk/src/graphics/texture_layout.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/texture_format.h"
#include "qorlith-sdk/src/graphics/texture_tiling.h"

namespace qor::graphics::texture_util {
namespace {

using xenos::TextureDimension;

constexpr uint32_t kPackedSideLog2 = 4;
constexpr uint32_t kLinearMipRowAlignment = 256;
constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

constexpr uint32_t CeilLog2(uint32_t value) {
  return std::bit_width(value - 1);
}
constexpr uint32_t AtLevel(uint32_t size, uint32_t level) {
  return std::max(size >> level, 1u);
}

// Finds the first level whose shorter side is at most 16 texels. For 256 x 64 that is level 2,
// which is 64 x 16; a texture whose shorter side is already that small gives 0.
constexpr uint32_t FirstPackedLevel(uint32_t width, uint32_t height) {
  return std::max(CeilLog2(std::min(width, height)), kPackedSideLog2) - kPackedSideLog2;
}

class LayoutBuilder {
 public:
  explicit LayoutBuilder(const GuestTextureDescription& texture)
      : texture_(texture),
        format_(GuestFormatInfo::Get(texture.format)),
        height_(Is(TextureDimension::k1D) ? 1 : texture.height),
        depth_(Is(TextureDimension::k3D) ? texture.depth_or_array_size : 1) {
    layout_.array_size = Is(TextureDimension::kCube) ? xenos::kCubeFaceCount
                         : Is(TextureDimension::k2D) ? texture.depth_or_array_size
                                                     : 1;
  }

  std::optional<GuestLayout> Build() {
    // A texture with a zero dimension gets an empty layout, while nullopt means that the texture
    // does not fit. Past this check `array_size - 1` cannot wrap.
    if (!texture_.width || !height_ || !depth_ || !layout_.array_size) return GuestLayout{};
    const uint32_t last_level = std::bit_width(std::max({texture_.width, height_, depth_})) - 1;
    layout_.max_level =
        std::min({last_level, texture_.highest_level, xenos::kMaxTextureLevels - 1});
    layout_.packed_level =
        texture_.packed_mips ? FirstPackedLevel(texture_.width, height_) : GuestLayout::kNotPacked;

    if (texture_.has_base && !FillLevel(layout_.base, 0, /*is_base=*/true)) return std::nullopt;
    if (layout_.max_level > 0 && !FillMips()) return std::nullopt;
    return layout_;
  }

 private:
  bool Is(TextureDimension dimension) const { return texture_.dimension == dimension; }

  bool FillMips() {
    // When packing starts at level 0, the mips share that level and only entry 0 is filled. For
    // 256 x 64 with packed mips and all levels in use, entries 1 and 2 are filled, and entry 2
    // holds levels 2 to 8.
    const uint32_t first = layout_.packed_level == 0 ? 0 : 1;
    const uint32_t last = std::min(layout_.packed_level, layout_.max_level);
    uint64_t offset = 0;
    for (uint32_t index = first; index <= last; ++index) {
      GuestLayout::Level& level = layout_.mips[index];
      if (!FillLevel(level, index, /*is_base=*/false)) return false;
      const uint64_t end = offset + level.level_data_extent;
      if (end > xenos::kPhysicalMemorySize) return false;
      layout_.mip_offsets[index] = static_cast<uint32_t>(offset);
      layout_.mips_total_extent = std::max(layout_.mips_total_extent, static_cast<uint32_t>(end));
      offset += uint64_t{layout_.array_size} * level.array_slice_stride;
    }
    return true;
  }

  // False when the level cannot lie in guest memory.
  bool FillLevel(GuestLayout::Level& level, uint32_t index, bool is_base) const {
    // Mips are spaced as if the texture's sides were powers of two.
    const uint32_t row_texels =
        is_base ? texture_.pitch * kTileSize : AtLevel(std::bit_ceil(texture_.width), index);
    // A mipmapped height of 100 is spaced as 128, so 64 rows at level 1, though FillBlockExtents
    // counts only the real 50.
    const uint32_t rows = is_base ? height_ : AtLevel(std::bit_ceil(height_), index);
    const uint32_t row_blocks = AlignUp(DivideUp(row_texels, format_.block_width), kTileSize);

    level.row_pitch = row_blocks * format_.BytesPerBlock();
    if (!is_base && !texture_.tiled)
      level.row_pitch = AlignUp(level.row_pitch, kLinearMipRowAlignment);
    level.z_slice_stride =
        Is(TextureDimension::k1D) ? 1 : AlignUp(DivideUp(rows, format_.block_height), kTileSize);
    FillBlockExtents(level, index, is_base);

    const uint32_t z_slices = Is(TextureDimension::k3D) ? AlignUp(depth_, kTileDepth) : 1;
    const uint64_t slice_stride =
        AlignUp(uint64_t{level.row_pitch} * level.z_slice_stride * z_slices, xenos::kPageSize);
    const uint64_t slice_extent = SliceDataExtent(level, row_blocks);
    const uint64_t level_extent = slice_extent + (layout_.array_size - 1) * slice_stride;
    // The sums were made in 64 bits and are narrowed here. If one does not fit, the return value
    // is false and Build gives up the whole layout, so a cut-off field never reaches the caller.
    level.array_slice_stride = static_cast<uint32_t>(slice_stride);
    level.array_slice_data_extent = static_cast<uint32_t>(slice_extent);
    level.level_data_extent = static_cast<uint32_t>(level_extent);
    return slice_stride <= kMaxField && level_extent <= xenos::kPhysicalMemorySize;
  }

  void FillBlockExtents(GuestLayout::Level& level, uint32_t index, bool is_base) const {
    const bool is_tail = index == layout_.packed_level;
    // The base covers only its own level, while a packed mip entry must cover every level that
    // shares it.
    const uint32_t last = is_tail && !is_base ? layout_.max_level : index;
    for (uint32_t i = index; i <= last; ++i) {
      BlockOffset origin;
      if (is_tail) {
        origin =
            PackedLevelOffset(texture_.width, height_, depth_, texture_.format, i).value_or(origin);
      }
      const uint32_t columns = DivideUp(AtLevel(texture_.width, i), format_.block_width);
      const uint32_t rows = DivideUp(AtLevel(height_, i), format_.block_height);
      level.x_extent = std::max(level.x_extent, origin.x + columns);
      level.y_extent = std::max(level.y_extent, origin.y + rows);
      level.z_extent = std::max(level.z_extent, origin.z + AtLevel(depth_, i));
    }
  }

  uint64_t SliceDataExtent(const GuestLayout::Level& level, uint32_t row_blocks) const {
    if (!texture_.tiled) {
      const uint64_t last_row =
          uint64_t{level.z_extent - 1} * level.z_slice_stride + level.y_extent - 1;
      // Counts the full rows before the last one, then the used part of that row. With one depth
      // slice, 8 rows of 256 bytes and 10 blocks of 4 bytes, this is 7 * 256 + 40 = 1832.
      return last_row * level.row_pitch + uint64_t{level.x_extent} * format_.BytesPerBlock();
    }
    if (Is(TextureDimension::k3D)) {
      return TiledExtent3D(level.x_extent, level.y_extent, level.z_extent, row_blocks,
                           level.z_slice_stride, format_.BytesPerBlockLog2());
    }
    return TiledExtent2D(level.x_extent, level.y_extent, row_blocks, format_.BytesPerBlockLog2());
  }

  const GuestTextureDescription& texture_;
  const GuestFormatInfo& format_;
  const uint32_t height_;
  const uint32_t depth_;
  GuestLayout layout_;
};

}  // namespace

std::optional<GuestLayout> ComputeGuestLayout(const GuestTextureDescription& texture) {
  return LayoutBuilder(texture).Build();
}

std::optional<BlockOffset> PackedLevelOffset(uint32_t width, uint32_t height, uint32_t depth,
                                             xenos::TextureFormat format, uint32_t level) {
  const uint32_t first_packed = FirstPackedLevel(width, height);
  if (level < first_packed) return std::nullopt;
  const uint32_t position = level - first_packed;
  const bool wide = CeilLog2(width) > CeilLog2(height);

  // The three largest levels are stacked across the shorter side, the rest along the longer one.
  constexpr uint32_t kLevelsAcross = 3;
  BlockOffset offset;
  // For 256 x 64 the first packed level is 2. Levels 2, 3 and 4 lie at y = 16, 8 and 4, and level
  // 5 lies at x = 64 / 2 = 32.
  if (position < kLevelsAcross) {
    (wide ? offset.y : offset.x) = (1u << kPackedSideLog2) >> position;
  } else {
    const uint32_t longer_side = std::bit_ceil(wide ? width : height) >> first_packed;
    const uint32_t along = longer_side >> (position - kLevelsAcross + 1);
    (wide ? offset.x : offset.y) = along;
    // When that side runs out too, the levels move back in depth.
    if (along < kTileDepth) {
      // For a depth of 64, position 4 lies 6 - 4 = 2 tile depths back and position 5 lies 6 - 5 =
      // 1. The maximum keeps later positions at one tile depth rather than zero.
      offset.z = kTileDepth * (std::max(CeilLog2(depth), position + 1) - position);
    }
  }
  const GuestFormatInfo& info = GuestFormatInfo::Get(format);
  // The offsets were in texels until here: y = 16 in k_DXT1 becomes block row 4. Blocks have no
  // depth, so z stays.
  return BlockOffset{offset.x / info.block_width, offset.y / info.block_height, offset.z};
}

}  // namespace qor::graphics::texture_util
