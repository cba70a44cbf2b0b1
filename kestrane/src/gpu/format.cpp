/*
 * Looks up the fixed properties of a format in one constant table, ordered by the enum's numbers.
 * Describe searches it by halves, which works only while that order holds, so the order is checked
 * at compile time. The references it gives point into the table and stay good for the whole run.
 */
#include "kestrane/src/gpu/format.h"

#include <algorithm>

namespace kestrane::gpu {
namespace {

using enum Format;

// Fields left out of a row keep FormatInfo's defaults: blocks of one texel, no depth, no stencil.
// A BC1 row has 8 bytes for 4 by 4 texels, so 10 texels across take 3 blocks, or 24 bytes.
constexpr FormatInfo kFormats[] = {
    {kUnknown, "TEX_FORMAT_UNKNOWN"},
    {kRgba32Float, "TEX_FORMAT_RGBA32_FLOAT", 16},
    {kRgba32Uint, "TEX_FORMAT_RGBA32_UINT", 16},
    {kRgba16Float, "TEX_FORMAT_RGBA16_FLOAT", 8},
    {kRgba16Unorm, "TEX_FORMAT_RGBA16_UNORM", 8},
    {kRgba16Snorm, "TEX_FORMAT_RGBA16_SNORM", 8},
    {kRg32Float, "TEX_FORMAT_RG32_FLOAT", 8},
    {kD32FloatS8Uint, "TEX_FORMAT_D32_FLOAT_S8X24_UINT", 8, 1, true, true},
    {kRgb10A2Unorm, "TEX_FORMAT_RGB10A2_UNORM", 4},
    {kR11G11B10Float, "TEX_FORMAT_R11G11B10_FLOAT", 4},
    {kRgba8Unorm, "TEX_FORMAT_RGBA8_UNORM", 4},
    {kRgba8UnormSrgb, "TEX_FORMAT_RGBA8_UNORM_SRGB", 4},
    {kRgba8Snorm, "TEX_FORMAT_RGBA8_SNORM", 4},
    {kRg16Float, "TEX_FORMAT_RG16_FLOAT", 4},
    {kRg16Unorm, "TEX_FORMAT_RG16_UNORM", 4},
    {kRg16Snorm, "TEX_FORMAT_RG16_SNORM", 4},
    {kD32Float, "TEX_FORMAT_D32_FLOAT", 4, 1, true},
    {kR32Float, "TEX_FORMAT_R32_FLOAT", 4},
    {kR32Uint, "TEX_FORMAT_R32_UINT", 4},
    {kD24UnormS8Uint, "TEX_FORMAT_D24_UNORM_S8_UINT", 4, 1, true, true},
    {kRg8Unorm, "TEX_FORMAT_RG8_UNORM", 2},
    {kRg8Snorm, "TEX_FORMAT_RG8_SNORM", 2},
    {kR16Float, "TEX_FORMAT_R16_FLOAT", 2},
    {kR16Unorm, "TEX_FORMAT_R16_UNORM", 2},
    {kR16Snorm, "TEX_FORMAT_R16_SNORM", 2},
    {kR8Unorm, "TEX_FORMAT_R8_UNORM", 1},
    {kR8Uint, "TEX_FORMAT_R8_UINT", 1},
    {kR8Snorm, "TEX_FORMAT_R8_SNORM", 1},
    {kBc1Unorm, "TEX_FORMAT_BC1_UNORM", 8, 4},
    {kBc2Unorm, "TEX_FORMAT_BC2_UNORM", 16, 4},
    {kBc3Unorm, "TEX_FORMAT_BC3_UNORM", 16, 4},
    {kBc4Unorm, "TEX_FORMAT_BC4_UNORM", 8, 4},
    {kBc5Unorm, "TEX_FORMAT_BC5_UNORM", 16, 4},
    {kB5G6R5Unorm, "TEX_FORMAT_B5G6R5_UNORM", 2},
    {kB5G5R5A1Unorm, "TEX_FORMAT_B5G5R5A1_UNORM", 2},
    {kBgra8Unorm, "TEX_FORMAT_BGRA8_UNORM", 4},
    {kBgra8UnormSrgb, "TEX_FORMAT_BGRA8_UNORM_SRGB", 4},
};
// A format without a row still passes here, and Describe then answers with kUnknown's.
static_assert(std::ranges::is_sorted(kFormats, {}, &FormatInfo::format));

}  // namespace

const FormatInfo& Describe(Format format) {
  const auto* row = std::ranges::lower_bound(kFormats, format, {}, &FormatInfo::format);
  // The search stops at the first row not below `format`, which may be another one: 12 stops at
  // 13, fails the comparison and gives row 0. Past the last row there is nothing to read, so the
  // end is tested first.
  return row != std::end(kFormats) && row->format == format ? *row : kFormats[0];
}

}  // namespace kestrane::gpu
