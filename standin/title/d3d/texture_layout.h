// How the game's D3D library lays a texture out in guest memory: its levels, their pitches and
// the tiled order of their blocks, as the GPU reads them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "standin/title/d3d/types.h"

namespace sample::d3d {

inline constexpr uint32_t kTileSize = 32;  // Blocks along each side of a tile.
inline constexpr uint32_t kTileDepth = 4;  // Slices of a 3D tile.

// The size of a format's blocks.
struct BlockFormat {
  static BlockFormat Of(xenos::TextureFormat format);

  uint32_t BytesPerBlock() const { return width * height * bits_per_texel / 8; }
  // Rounded down.
  uint32_t BytesPerBlockLog2() const;

  uint32_t width;
  uint32_t height;
  uint32_t bits_per_texel;
};

// The size that a fetch constant gives, less one along each side.
struct TextureSize {
  static TextureSize Of(const xenos::TextureFetchConstant& fetch);

  uint32_t width_minus_1 = 0;
  uint32_t height_minus_1 = 0;
  uint32_t depth_minus_1 = 0;  // Of a 3D texture; otherwise slices or cube faces.
};

struct TextureLayout {
  static constexpr uint32_t kNotPacked = 0xFFFFFFFF;

  struct Level {
    uint32_t row_pitch = 0;           // Bytes between rows of blocks.
    uint32_t z_slice_stride = 0;      // Rows of blocks between depth slices.
    uint32_t array_slice_stride = 0;  // Bytes; a multiple of 4096.
    uint32_t level_data_extent = 0;
  };

  // Nothing for a texture too large for memory.
  static std::optional<TextureLayout> Of(const xenos::TextureFetchConstant& fetch);

  Level base;
  std::array<Level, xenos::kMaxTextureLevels> mips{};
  std::array<uint32_t, xenos::kMaxTextureLevels> mip_offsets{};  // Bytes from the mip address.
  uint32_t mips_total_extent = 0;
  uint32_t max_level = 0;
  uint32_t packed_level = 0;  // The first level in the packed tail, or kNotPacked.
  uint32_t array_size = 0;
};

// In blocks.
struct BlockOffset {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;
};

// Where a level of the packed tail lies in it; nothing for a level before the tail.
std::optional<BlockOffset> PackedLevelOffset(uint32_t width, uint32_t height, uint32_t depth,
                                             xenos::TextureFormat format, uint32_t level);

// Byte offsets of a block in a tiled level whose rows are `pitch` blocks long.
int32_t TiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2);
int32_t TiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                      uint32_t bytes_per_block_log2);

}  // namespace sample::d3d
