// Conversions between the console GPU's special number formats and host floats, and the names
// that log lines give its formats.

#pragma once

#include <cstdint>
#include <string_view>

#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics {

// The piecewise-linear gamma curve of 8-bit gamma targets and textures. Inputs are clamped to 0..1.
float GammaPwlToLinear(float gamma);
float LinearToGammaPwl(float linear);

// The 10-bit float of high-range colour targets, in the low bits.
float Unpack7e3(uint32_t bits);

// The 24-bit float of depth buffers, in the low bits. It holds 0 up to just under 2.
uint32_t Pack20e4(float value, bool round_to_nearest_even);
float Unpack20e4(uint32_t bits);

std::string_view ColorTargetFormatName(xenos::ColorTargetFormat format);
std::string_view DepthTargetFormatName(xenos::DepthTargetFormat format);
std::string_view DimensionName(xenos::TextureDimension dimension);

// The swizzle that a fetch needs when the guest's components lie in the host texture as
// `host_swizzle` says.
constexpr uint32_t ComposeSwizzles(uint32_t guest_swizzle, uint32_t host_swizzle) {
  uint32_t result = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    const uint32_t selector = xenos::SwizzleSelector(guest_swizzle, component);
    // Selectors 6 and 7 are other spellings of the constants 0 and 1.
    const uint32_t composed = selector >= xenos::kSwizzle0
                                  ? selector & xenos::kSwizzle1
                                  : xenos::SwizzleSelector(host_swizzle, selector);
    result |= composed << 3 * component;
  }
  return result;
}

}  // namespace qor::graphics
