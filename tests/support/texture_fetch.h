/*
 * Lets a test describe a texture by plain fields and get the packed fetch constant for it. The
 * defaults make a one-level 32 by 32 2D texture, so a test sets just the fields it is about.
 * FetchConstant() reads the fields when called, so later changes need another call.
 */
#pragma once

#include <cstdint>

#include "qorlith-sdk/src/graphics/xenos.h"

namespace test {

// A guest texture in plain terms, and the fetch constant that a game would set for it.
struct GuestTexture {
  using Dimension = qor::graphics::xenos::TextureDimension;

  qor::graphics::xenos::TextureFormat format = qor::graphics::xenos::TextureFormat::k_8_8_8_8;
  uint32_t width = 32;
  uint32_t height = 32;
  uint32_t depth = 1;  // Or slices; 6 for a cube.
  Dimension dimension = Dimension::k2D;
  uint32_t levels = 1;
  bool tiled = false;
  bool packed_mips = false;
  qor::graphics::xenos::Endian endian = qor::graphics::xenos::Endian::kNone;
  uint32_t signs = 0;
  uint32_t base = 0x1000000;
  uint32_t mips = 0x2000000;

  // Counts units of 32 texels, rounded up: a width of 32 gives 1, and 33 gives 2.
  uint32_t Pitch() const { return (width + 31) / 32; }

  qor::graphics::xenos::TextureFetchConstant FetchConstant() const {
    namespace xenos = qor::graphics::xenos;
    // Each extent is stored less one, so none may be 0. The bit widths are 11, 11 and 10 for 3D,
    // otherwise 13, 13 and 6; nothing is masked, so too large an extent spills into the next. The
    // default 32 by 32 by 1 gives 31 | 31 << 13, or 0x3E01F.
    const uint32_t size = dimension == Dimension::k3D
                              ? (width - 1) | (height - 1) << 11 | (depth - 1) << 22
                              : (width - 1) | (height - 1) << 13 | (depth - 1) << 26;
    // Addresses are stored as page numbers, so bits of base and mips below a page are lost. A
    // cube's depth of 6 does not make it stacked.
    return xenos::TextureFetchConstant{.type = xenos::FetchConstantType::kTexture,
                                       .signs = signs,
                                       .pitch = Pitch(),
                                       .tiled = tiled,
                                       .format = format,
                                       .endian = endian,
                                       .stacked = dimension == Dimension::k2D && depth > 1,
                                       .base_page = base >> xenos::kPageShift,
                                       .size = size,
                                       .swizzle = xenos::kSwizzleIdentity,
                                       .highest_level = levels - 1,
                                       .dimension = dimension,
                                       .packed_mips = packed_mips,
                                       .mip_page = mips >> xenos::kPageShift};
  }
};

}  // namespace test
