// Choosing the compute shader that performs a resolve's copy.

#include <bit>

#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/texture_format.h"
#include "qorlith-sdk/src/graphics/util/resolve.h"

namespace qor::graphics::draw_util {
namespace {

using xenos::ColorTargetFormat;
using xenos::TextureFormat;
using enum ResolveCopyShader;

// Indexed by the enumerator's value, so the rows must keep the order of ResolveCopyShader; kNone
// only sizes the array and has no row. The two numbers are log2 sizes: 6 and 3 make a group of 64
// by 8 pixels.
constexpr ResolveCopyShaderInfo kCopyShaders[static_cast<size_t>(kNone)] = {
    {"Resolve Copy Fast 32bpp 1x/2xMSAA", 6, 3},
    {"Resolve Copy Fast 32bpp 4xMSAA", 6, 3},
    {"Resolve Copy Fast 64bpp 1x/2xMSAA", 5, 3},
    {"Resolve Copy Fast 64bpp 4xMSAA", 5, 3},
    {"Resolve Copy Full 8bpp", 6, 3},
    {"Resolve Copy Full 16bpp", 5, 3},
    {"Resolve Copy Full 32bpp", 5, 3},
    {"Resolve Copy Full 64bpp", 5, 3},
    {"Resolve Copy Full 128bpp", 4, 3},
};

// Whether the texture can take the target's bits without conversion. A pair that is not listed
// still resolves, through one of the full shaders.
bool HaveSameBits(ColorTargetFormat source, TextureFormat dest) {
  switch (source) {
    case ColorTargetFormat::k_8_8_8_8:
    case ColorTargetFormat::k_8_8_8_8_GAMMA:
      return dest == TextureFormat::k_8_8_8_8 || dest == TextureFormat::k_8_8_8_8_A ||
             dest == TextureFormat::k_8_8_8_8_AS_16_16_16_16;
    case ColorTargetFormat::k_2_10_10_10:
    case ColorTargetFormat::k_2_10_10_10_AS_10_10_10_10:
      return BaseFormat(dest) == TextureFormat::k_2_10_10_10;
    case ColorTargetFormat::k_16_16_FLOAT:
      return dest == TextureFormat::k_16_16_FLOAT;
    case ColorTargetFormat::k_16_16_16_16_FLOAT:
      return dest == TextureFormat::k_16_16_16_16_FLOAT;
    case ColorTargetFormat::k_32_FLOAT:
      return dest == TextureFormat::k_32_FLOAT;
    case ColorTargetFormat::k_32_32_FLOAT:
      return dest == TextureFormat::k_32_32_FLOAT;
    default:
      return false;
  }
}

ResolveCopyShader ChooseShader(const ResolveCopyDispatch::Constants& copy) {
  const ResolveEdramInfo source = copy.edram_info;
  // Depth is tested first because the format field then holds a DepthTargetFormat, which must not
  // be read as a colour format. Colour qualifies only with no exponent bias, a single sample
  // selected and matching bits.
  const bool verbatim =
      source.is_depth ||
      (copy.dest_info.exp_bias == 0 &&
       copy.dest_coordinate_info.sample_select < xenos::CopySampleSelect::k01 &&
       HaveSameBits(static_cast<ColorTargetFormat>(source.format), copy.dest_info.format));
  if (verbatim) {
    const bool is_4x = source.msaa_samples >= xenos::MsaaSamples::k4X;
    if (source.is_64bpp) return is_4x ? kFast64bpp4xMsaa : kFast64bpp1x2xMsaa;
    return is_4x ? kFast32bpp4xMsaa : kFast32bpp1x2xMsaa;
  }
  // The full shaders are declared in order of doubling size, so the log2 of the byte count is the
  // step from kFull8bpp: 4 bytes give 2, hence kFull32bpp. A size of 0 or 12 bytes is no power of
  // two and has no shader.
  const uint32_t bytes = GuestFormatInfo::Get(copy.dest_info.format).bits_per_texel / 8;
  if (!std::has_single_bit(bytes)) return kNone;
  return static_cast<ResolveCopyShader>(static_cast<uint32_t>(kFull8bpp) + std::countr_zero(bytes));
}

}  // namespace

const ResolveCopyShaderInfo& DescribeCopyShader(ResolveCopyShader shader) {
  return kCopyShaders[static_cast<size_t>(shader)];
}

ResolveCopyDispatch ResolveInfo::GetCopyShader(uint32_t scale_x, uint32_t scale_y) const {
  ResolveCopyDispatch dispatch;
  dispatch.constants = {copy_control.copy_depth ? depth_edram_info : color_edram_info,
                        coordinate_info, dest_info, dest_coordinate_info, dest_base};
  dispatch.shader = ChooseShader(dispatch.constants);
  if (dispatch.shader == kNone) {
    QOR_GPU_LOG_ERROR("No resolve copy compute shader for the provided configuration");
    return dispatch;
  }
  const ResolveCopyShaderInfo& shader = DescribeCopyShader(dispatch.shader);
  // The group size counts host pixels, so the scale is applied before dividing. Rounding up covers
  // a partly filled last group: a width_div_8 of 20 at scale 1 is 160 pixels, which takes 3 groups
  // of 64.
  dispatch.group_count_x = DivideUp(coordinate_info.width_div_8 * kResolveAlignment * scale_x,
                                    1u << shader.group_width_log2);
  dispatch.group_count_y =
      DivideUp(height_div_8 * kResolveAlignment * scale_y, 1u << shader.group_height_log2);
  return dispatch;
}

}  // namespace qor::graphics::draw_util
