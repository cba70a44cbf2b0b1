/*
 * Converts colour and depth values between packed or gamma-coded forms and floats, and names
 * formats for display. The two gamma functions share one table of straight pieces and clamp their
 * input before searching it. The small-float unpackers share one decoder, while Pack20e4 works
 * directly on the bits of a 32-bit float. All of it is free of mutable state.
 */
#include "qorlith-sdk/src/graphics/conversions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace qor::graphics {
namespace {

// One straight piece of the gamma curve: linear = gamma * slope - gamma_offset * slope, with gamma
// in 8-bit codes and linear in 10-bit codes.
struct GammaSegment {
  // The two starts are the same point on both axes, scaled to 0..1, while slope and offset work on
  // whole codes. Neighbouring pieces meet: at code 192, the piece of slope 4 gives 192 * 4 - 64 *
  // 4 = 512, where the next begins.
  float gamma_start;
  float linear_start;
  float slope;
  float gamma_offset;
};

constexpr float kGammaMax = 255.0f;
constexpr float kLinearMax = 1023.0f;

// Steepest first, so that the first piece that starts at or below a value is the one it lies on.
constexpr std::array<GammaSegment, 4> kGammaSegments = {{
    {192 / kGammaMax, 512 / kLinearMax, 8, 128},
    {96 / kGammaMax, 128 / kLinearMax, 4, 64},
    {64 / kGammaMax, 64 / kLinearMax, 2, 32},
    {0, 0, 1, 0},
}};

// The value must be 0 or more and not NaN, since the result of the search is dereferenced
// unchecked; Saturate ensures this for both callers.
const GammaSegment& SegmentAt(float value, float GammaSegment::*start) {
  return *std::ranges::find_if(kGammaSegments,
                               [&](const auto& segment) { return value >= segment.*start; });
}

// NaN becomes 0.
float Saturate(float value) {
  return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// An unsigned float with denormals and without infinities.
float UnpackSmallFloat(uint32_t bits, int exponent_bits, int mantissa_bits, int bias) {
  // Exponent 0 marks a denormal, which has no implicit one and is scaled as if the exponent were
  // 1. In the 7e3 format, 0x180 has exponent 3 and significand 128, giving 128 * 2^-7 = 1, and
  // 0x3FF gives 255 * 2^-3 = 31.875.
  const int exponent = static_cast<int>(bits >> mantissa_bits) & ((1 << exponent_bits) - 1);
  const uint32_t implicit_one = 1u << mantissa_bits;
  const uint32_t significand = (bits & (implicit_one - 1)) | (exponent != 0 ? implicit_one : 0);
  return std::ldexp(static_cast<float>(significand), std::max(exponent, 1) - bias - mantissa_bits);
}

template <typename Enum, size_t N>
std::string_view NameOf(Enum value, const std::string_view (&names)[N], std::string_view unknown) {
  const auto index = static_cast<size_t>(value);
  // Covers both values past the table and gaps inside it, which are empty entries that keep later
  // names at the index of their enum value.
  return index < N && !names[index].empty() ? names[index] : unknown;
}

}  // namespace

float GammaPwlToLinear(float gamma) {
  gamma = Saturate(gamma);
  const GammaSegment& segment = SegmentAt(gamma, &GammaSegment::gamma_start);
  // Code 255 gives 255 * 8 - 128 * 8 = 1016, and the step below adds trunc(7.9375) = 7 to reach
  // 1023. Code 200 gives 576 + 4 = 580.
  float linear = gamma * (kGammaMax * segment.slope) - segment.gamma_offset * segment.slope;
  // Fills the low bits that the slope leaves empty, so that the top code reaches 1023.
  linear += std::trunc(linear * (segment.slope / 1024.0f));
  return linear / kLinearMax;
}

float LinearToGammaPwl(float linear) {
  linear = Saturate(linear);
  const GammaSegment& segment = SegmentAt(linear, &GammaSegment::linear_start);
  // Truncation drops the bits that GammaPwlToLinear filled in: 580 / 8 is 72.5, so 72 + 128 gives
  // code 200 again.
  return (std::trunc(linear * (kLinearMax / segment.slope)) + segment.gamma_offset) / kGammaMax;
}

float Unpack7e3(uint32_t bits) {
  return UnpackSmallFloat(bits, 3, 7, 3);
}

float Unpack20e4(uint32_t bits) {
  return UnpackSmallFloat(bits, 4, 20, 15);
}

uint32_t Pack20e4(float value, bool round_to_nearest_even) {
  constexpr uint32_t kLargestCode = 0xFFFFFF;
  // The first float whose code is already the largest. Stopping here also keeps rounding from
  // carrying past 24 bits.
  constexpr uint32_t kFirstSaturatedBits = 0x3FFFFFF8;
  constexpr uint32_t kMantissaBits = 23;
  constexpr uint32_t kImplicitOne = 1u << kMantissaBits;
  constexpr uint32_t kSmallestNormalExponent = 113;
  constexpr uint32_t kDroppedBits = 3;

  // Written this way round so that NaN gives 0 along with zero and negative values.
  if (!(value > 0.0f)) return 0;
  uint32_t bits = std::bit_cast<uint32_t>(value);
  if (bits >= kFirstSaturatedBits) return kLargestCode;

  const uint32_t exponent = bits >> kMantissaBits;
  if (exponent >= kSmallestNormalExponent) {
    // Moves the exponent from the float's bias of 127 to 15. For 1.0, 0x3F800000 becomes
    // 0x07800000, and dropping three bits leaves 0xF00000.
    bits -= (kSmallestNormalExponent - 1) << kMantissaBits;
  } else {
    // Below 2^-14 the implicit one becomes explicit and the significand shifts down; 2^-15 shifts
    // by 1 and ends as 0x80000. The cap of 24 already clears every bit, and it avoids shifts of 32
    // or more, which are undefined.
    const uint32_t shift = std::min(kSmallestNormalExponent - exponent, kMantissaBits + 1);
    bits = ((bits & (kImplicitOne - 1)) | kImplicitOne) >> shift;
  }
  // Dropped bits of 5 to 7 carry upward and 0 to 3 do not. Exactly 4 carries only when the kept
  // code is odd, as the extra 1 makes 4 + 3 + 1 = 8. Without this the value is truncated.
  if (round_to_nearest_even) bits += 3 + (bits >> kDroppedBits & 1);
  return bits >> kDroppedBits;
}

std::string_view ColorTargetFormatName(xenos::ColorTargetFormat format) {
  static constexpr std::string_view kNames[] = {
      "k_8_8_8_8",
      "k_8_8_8_8_GAMMA",
      "k_2_10_10_10",
      "k_2_10_10_10_FLOAT",
      "k_16_16",
      "k_16_16_16_16",
      "k_16_16_FLOAT",
      "k_16_16_16_16_FLOAT",
      {},
      {},
      "k_2_10_10_10_AS_10_10_10_10",
      {},
      "k_2_10_10_10_FLOAT_AS_16_16_16_16",
      {},
      "k_32_FLOAT",
      "k_32_32_FLOAT",
  };
  return NameOf(format, kNames, "kUnknown");
}

std::string_view DepthTargetFormatName(xenos::DepthTargetFormat format) {
  static constexpr std::string_view kNames[] = {"kD24S8", "kD24FS8"};
  return NameOf(format, kNames, "kUnknown");
}

std::string_view DimensionName(xenos::TextureDimension dimension) {
  static constexpr std::string_view kNames[] = {"1D", "2D", "3D", "cube"};
  return NameOf(dimension, kNames, "unknown");
}

}  // namespace qor::graphics
