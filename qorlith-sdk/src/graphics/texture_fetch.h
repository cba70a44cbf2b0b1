// Reading the fields of a texture fetch constant that depend on one another.

#pragma once

#include <cstdint>

#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics::texture_util {

struct SizeAndMips {
  uint32_t width_minus_1 = 0;
  uint32_t height_minus_1 = 0;
  uint32_t depth_minus_1 = 0;  // Of a 3D texture; otherwise slices or cube faces.
  uint32_t base_page = 0;      // 0 when only the mips are used.
  uint32_t mip_page = 0;       // 0 when only the base level is used.
  uint32_t lowest_level = 0;
  uint32_t highest_level = 0;
};

// The size, and the levels that both exist and may be sampled.
SizeAndMips FetchSizeAndMips(const xenos::TextureFetchConstant& fetch);

// The signs of the four components after the swizzle; see xenos::ComponentSign.
uint8_t SwizzleSigns(const xenos::TextureFetchConstant& fetch);

struct ClampModes {
  xenos::ClampMode x = xenos::ClampMode::kClampToEdge;
  xenos::ClampMode y = xenos::ClampMode::kClampToEdge;
  xenos::ClampMode z = xenos::ClampMode::kClampToEdge;
};

// Axes that the texture does not have, and all axes of a cube, are clamped to the edge.
ClampModes AddressModes(const xenos::TextureFetchConstant& fetch);

}  // namespace qor::graphics::texture_util
