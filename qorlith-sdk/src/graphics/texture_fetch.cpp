/*
 * Decodes the size, mip range, component signs and address modes of a fetch constant, choosing bit
 * fields by its dimension. The size is decoded before the mip range, which is clamped to the
 * levels that a texture of that size can have. No state is kept between calls.
 */
#include "qorlith-sdk/src/graphics/texture_fetch.h"

#include <algorithm>
#include <bit>

namespace qor::graphics::texture_util {
namespace {

using xenos::TextureDimension;
using xenos::TextureSign;

SizeAndMips DecodeSize(const xenos::TextureFetchConstant& fetch) {
  // Takes `count` bits starting at bit `first`: field(13, 13) shifts right by 13 and masks with
  // 0x1FFF.
  const auto field = [&](uint32_t first, uint32_t count) {
    return fetch.size >> first & ((1u << count) - 1);
  };
  switch (fetch.dimension) {
    case TextureDimension::k1D:
      return {field(0, 24)};
    case TextureDimension::k2D:
      return {field(0, 13), field(13, 13), fetch.stacked ? field(26, 6) : 0};
    case TextureDimension::k3D:
      return {field(0, 11), field(11, 11), field(22, 10)};
    default:
      return {field(0, 13), field(13, 13), xenos::kCubeFaceCount - 1};
  }
}

}  // namespace

SizeAndMips FetchSizeAndMips(const xenos::TextureFetchConstant& fetch) {
  SizeAndMips result = DecodeSize(fetch);
  result.base_page = fetch.base_page;
  if (fetch.mip_page == 0) return result;

  const uint32_t longest_minus_1 =
      std::max({result.width_minus_1, result.height_minus_1,
                fetch.dimension == TextureDimension::k3D ? result.depth_minus_1 : 0});
  // A 256 x 64 texture has a longest side of 256, whose bit width is 9, so its last level is 8.
  const uint32_t last_level = std::bit_width(longest_minus_1 + 1) - 1;
  result.lowest_level = std::min<uint32_t>(fetch.lowest_level, last_level);
  result.highest_level = std::clamp<uint32_t>(fetch.highest_level, result.lowest_level, last_level);
  if (result.highest_level == 0) return result;

  result.mip_page = fetch.mip_page;
  // Without base data, sampling starts at level 1 or later; that level exists because
  // highest_level is at least 1 here. The base page is then cleared whenever level 0 is not used.
  if (result.base_page == 0) result.lowest_level = std::max(result.lowest_level, 1u);
  if (result.lowest_level > 0) result.base_page = 0;
  return result;
}

uint8_t SwizzleSigns(const xenos::TextureFetchConstant& fetch) {
  uint32_t signs = 0;
  uint32_t constants_as_signed = 0;
  bool sources_signed = true;
  for (uint32_t component = 0; component < 4; ++component) {
    const uint32_t selector = xenos::SwizzleSelector(fetch.swizzle, component);
    if (selector >= xenos::kSwizzle0) {
      // Each component takes two bits. With three signed sources and one constant, the constant
      // becomes signed as well; a single source of another sign leaves the bits of all constants
      // zero.
      constants_as_signed |= static_cast<uint32_t>(TextureSign::kSigned) << 2 * component;
    } else {
      const TextureSign sign = xenos::ComponentSign(fetch.signs, selector);
      signs |= static_cast<uint32_t>(sign) << 2 * component;
      sources_signed &= sign == TextureSign::kSigned;
    }
  }
  // Constants follow the other components, so that a signed texture needs no unsigned view too.
  if (constants_as_signed == xenos::kAllSigned) sources_signed = fetch.signs == xenos::kAllSigned;
  return static_cast<uint8_t>(sources_signed ? signs | constants_as_signed : signs);
}

ClampModes AddressModes(const xenos::TextureFetchConstant& fetch) {
  switch (fetch.dimension) {
    case TextureDimension::k1D:
      return {fetch.clamp_x};
    case TextureDimension::k2D:
      return {fetch.clamp_x, fetch.clamp_y};
    case TextureDimension::k3D:
      return {fetch.clamp_x, fetch.clamp_y, fetch.clamp_z};
    default:
      return {};
  }
}

}  // namespace qor::graphics::texture_util
