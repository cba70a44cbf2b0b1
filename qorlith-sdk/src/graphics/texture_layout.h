// Where the levels and slices of a texture lie in guest memory. The base level is at the texture's
// base address and all other levels follow each other from its mip address. With packed mips, the
// levels whose shorter side is 16 texels or less share one stored level, the packed tail.

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics::texture_util {

struct GuestTextureDescription {
  xenos::TextureDimension dimension = xenos::TextureDimension::k2D;
  uint32_t pitch = 0;  // Of the base level, in units of 32 texels.
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth_or_array_size = 1;
  bool tiled = false;
  xenos::TextureFormat format = {};
  bool packed_mips = false;
  bool has_base = true;
  uint32_t highest_level = 0;
};

struct GuestLayout {
  static constexpr uint32_t kNotPacked = 0xFFFFFFFF;

  // All zero for a level that is not stored.
  struct Level {
    uint32_t row_pitch = 0;           // Bytes between rows of blocks.
    uint32_t z_slice_stride = 0;      // Rows of blocks between depth slices.
    uint32_t array_slice_stride = 0;  // Bytes; a multiple of 4096.
    // The blocks in use, those of a packed tail's levels included.
    uint32_t x_extent = 0;
    uint32_t y_extent = 0;
    uint32_t z_extent = 0;
    // The bytes that one slice, and all slices together, reach.
    uint32_t array_slice_data_extent = 0;
    uint32_t level_data_extent = 0;
  };

  Level base;
  // By level, except that a chain which is one packed tail as a whole is entry 0.
  std::array<Level, xenos::kMaxTextureLevels> mips{};
  std::array<uint32_t, xenos::kMaxTextureLevels> mip_offsets{};  // Bytes from the mip address.
  uint32_t mips_total_extent = 0;
  uint32_t max_level = 0;
  uint32_t packed_level = 0;  // The first level in the packed tail, or kNotPacked.
  uint32_t array_size = 0;
};

// All zero for a texture without texels; nothing for one too large to lie in guest memory.
std::optional<GuestLayout> ComputeGuestLayout(const GuestTextureDescription& texture);

struct BlockOffset {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;

  bool operator==(const BlockOffset&) const = default;
};

// Where a level lies within the packed tail; nothing for a level too large to be in it.
std::optional<BlockOffset> PackedLevelOffset(uint32_t width, uint32_t height, uint32_t depth,
                                             xenos::TextureFormat format, uint32_t level);

}  // namespace qor::graphics::texture_util
