// The console's byte orders and number formats, converted bit-exactly inside a shader.

#pragma once

#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/value.h"

namespace qor::graphics::spirv {

// `mode` is a xenos::Endian. The 128-bit form also knows 4 (8-in-64) and 5 (8-in-128).
Value EndianSwap32(const Value& words, const Value& mode);
Value EndianSwap128(const Value& words, const Value& mode);

// The piecewise-linear gamma curve, for each component.
Value PwlGammaToLinear(const Value& gamma, bool is_saturated);
Value LinearToPwlGamma(const Value& linear, bool is_saturated);

// 7e3: a 10-bit colour channel from 0 to 31.875, with a 3-bit exponent.
Value PackFloat7e3PreClamped(const Value& value);
Value PackFloat7e3(const Value& value);
Value UnpackFloat7e3(const Value& packed, uint32_t bit_offset);

// 20e4: a 24-bit depth from 0 to just under 2, with a 4-bit exponent. With the halved range the
// float is half of the depth. Packing expects a value inside the range.
enum class DepthRange { kFull, kHalved };
enum class Rounding { kTruncate, kNearestEven };
Value PackDepth20e4(const Value& value, Rounding rounding, DepthRange range);
Value UnpackDepth20e4(const Value& packed, uint32_t bit_offset, DepthRange range);

// Joins the low bits of each component of an integer vector, the first at bit 0. The first
// component's excess bits stay wherever no later one covers them.
Value PackFields(const Value& components, std::span<const uint32_t> widths);
// To signed integers, as unsigned words; halves round away from zero.
Value RoundToSigned(const Value& real);
Value RoundToUnsigned(const Value& real);

// Between a colour (vec4) and a sample's words (uvec2), by an element of edram_rt_format_flags.
// Formats of 32 bits ignore the second word.
Value UnpackEdramColor(const Value& words, const Value& format);
Value PackEdramColor(const Value& color, const Value& format);

}  // namespace qor::graphics::spirv
