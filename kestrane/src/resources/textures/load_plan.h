// The GPU work of one texture load, as plain numbers: the dispatches that convert each stored level
// into a scratch buffer, and the copies from there into the texture's levels. The two differ for a
// packed tail, which is converted whole and then cut up.

#pragma once

#include <cstdint>
#include <vector>

#include "kestrane/src/gpu/texture.h"
#include "kestrane/src/resources/textures/host_format.h"
#include "qorlith-sdk/src/graphics/pipeline/texture/texture.h"

namespace kestrane {

// XeTextureLoadConstants of the load shaders.
struct LoadConstants {
  static constexpr uint32_t kFlagTiled = 1 << 0;
  static constexpr uint32_t kFlag3D = 1 << 1;
  static constexpr uint32_t kEndianShift = 2;
  static constexpr uint32_t kFlagsUnscaled = 0x90;  // A resolution scale of 1 x 1; not read.

  uint32_t flags;
  uint32_t guest_offset;    // Bytes from the start of the part.
  uint32_t guest_pitch;     // Blocks when tiled, else bytes.
  uint32_t guest_z_stride;  // Rows of blocks.
  uint32_t width_blocks;
  uint32_t height_blocks;
  uint32_t depth;
  uint32_t host_offset;  // Bytes, as is the pitch.
  uint32_t host_pitch;
  uint32_t height_texels;
};
static_assert(sizeof(LoadConstants) == 40);

struct LoadDispatch {
  qor::graphics::TexturePart source;
  LoadConstants constants;
  gpu::Extent groups;
};

struct LoadCopy {
  uint64_t offset;
  gpu::TexelLayout layout;
  gpu::TextureRegion region;
};

struct LoadPlan {
  std::vector<LoadDispatch> dispatches;
  std::vector<LoadCopy> copies;
  uint64_t buffer_bytes = 0;  // 0 when the texture has no such levels.
};

// `format` must be a supported one.
LoadPlan PlanLoad(const qor::graphics::Texture& texture, qor::graphics::TextureParts parts,
                  const HostFormat& format);

}  // namespace kestrane
