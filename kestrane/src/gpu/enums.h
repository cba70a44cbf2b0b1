// The formats and pipeline-state enumerations of the GPU layer.
//
// Pipeline keys hold these numbers, and players' pipeline files hold the keys: never renumber.
#pragma once

#include <cstdint>

namespace kestrane::gpu {

// A new format also needs a row in format.cpp and in vulkan/convert.cpp.
enum class Format : uint16_t {
  kUnknown = 0,
  kRgba32Float = 2,
  kRgba32Uint = 3,
  kRgba16Float = 10,
  kRgba16Unorm = 11,
  kRgba16Snorm = 13,
  kRg32Float = 16,
  kD32FloatS8Uint = 20,
  kRgb10A2Unorm = 24,  // From bit 0: blue, green, red, alpha.
  kR11G11B10Float = 26,
  kRgba8Unorm = 28,
  kRgba8UnormSrgb = 29,
  kRgba8Snorm = 31,
  kRg16Float = 34,
  kRg16Unorm = 35,
  kRg16Snorm = 37,
  kD32Float = 40,
  kR32Float = 41,
  kR32Uint = 42,
  kD24UnormS8Uint = 45,
  kRg8Unorm = 49,
  kRg8Snorm = 51,
  kR16Float = 54,
  kR16Unorm = 56,
  kR16Snorm = 58,
  kR8Unorm = 61,
  kR8Uint = 62,
  kR8Snorm = 63,
  kBc1Unorm = 71,
  kBc2Unorm = 74,
  kBc3Unorm = 77,
  kBc4Unorm = 80,
  kBc5Unorm = 83,
  kB5G6R5Unorm = 85,    // From bit 0: red, green, blue.
  kB5G5R5A1Unorm = 86,  // From bit 0: blue, green, red, alpha.
  kBgra8Unorm = 87,
  kBgra8UnormSrgb = 91,
};

// In an indexed draw, the largest index of the index type restarts a strip.
enum class Topology : uint8_t {
  kTriangleList = 1,
  kTriangleStrip = 2,
  kPointList = 3,
  kLineList = 4,
  kLineStrip = 5,
};

enum class CullMode : uint8_t { kNone = 1, kFront = 2, kBack = 3 };

enum class CompareFunc : uint8_t {
  kNever = 1,
  kLess = 2,
  kEqual = 3,
  kLessEqual = 4,
  kGreater = 5,
  kNotEqual = 6,
  kGreaterEqual = 7,
  kAlways = 8,
};

enum class StencilOp : uint8_t {
  kKeep = 1,
  kZero = 2,
  kReplace = 3,
  kIncrementSaturate = 4,
  kDecrementSaturate = 5,
  kInvert = 6,
  kIncrementWrap = 7,
  kDecrementWrap = 8,
};

enum class BlendFactor : uint8_t {
  kZero = 1,
  kOne = 2,
  kSrcColor = 3,
  kInvSrcColor = 4,
  kSrcAlpha = 5,
  kInvSrcAlpha = 6,
  kDestAlpha = 7,
  kInvDestAlpha = 8,
  kDestColor = 9,
  kInvDestColor = 10,
  kSrcAlphaSaturate = 11,
  kConstant = 12,
  kInvConstant = 13,
};

enum class BlendOp : uint8_t { kAdd = 1, kSubtract = 2, kReverseSubtract = 3, kMin = 4, kMax = 5 };

inline constexpr uint8_t kColorMaskRed = 1;
inline constexpr uint8_t kColorMaskGreen = 2;
inline constexpr uint8_t kColorMaskBlue = 4;
inline constexpr uint8_t kColorMaskAlpha = 8;
inline constexpr uint8_t kColorMaskAll = 15;

enum class ShaderStage : uint8_t { kVertex = 0, kPixel = 1, kCompute = 2 };

enum class IndexType : uint8_t { kUint16 = 0, kUint32 = 1 };

}  // namespace kestrane::gpu
