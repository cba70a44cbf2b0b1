// What is true of a format on every device. For what one device can do with it, ask
// Device::FormatUsage.
#pragma once

#include <cstdint>
#include <string_view>

#include "kestrane/src/gpu/enums.h"

namespace kestrane::gpu {

struct FormatInfo {
  Format format = Format::kUnknown;
  std::string_view name;    // For the log: "TEX_FORMAT_RGBA8_UNORM".
  uint8_t block_bytes = 0;  // Bytes of a texel, or of a block in a compressed format.
  uint8_t block_size = 1;   // Texels along each side of a block.
  bool has_depth = false;
  bool has_stencil = false;

  // The blocks that cover so many texels along one side.
  uint32_t Blocks(uint32_t texels) const { return (texels + block_size - 1) / block_size; }
};

// A number that is no format gives the row of Format::kUnknown.
const FormatInfo& Describe(Format format);

}  // namespace kestrane::gpu
