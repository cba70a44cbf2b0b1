// The values that the D3D library's functions take. Structures hold only 32-bit fields, so that
// they reach guest memory word by word.
#pragma once

#include <array>
#include <cstdint>

#include "standin/title/d3d/registers.h"

namespace sample::d3d {

namespace reg = gpu::reg;
namespace xenos = gpu::xenos;

using Primitive = xenos::PrimitiveType;
using Color = std::array<float, 4>;  // Red, green, blue, alpha.

// Objects are guest addresses; {} is none.
enum class Surface : uint32_t {};
enum class Texture : uint32_t {};
enum class VertexBuffer : uint32_t {};
enum class IndexBuffer : uint32_t {};
enum class VertexShader : uint32_t {};
enum class PixelShader : uint32_t {};
enum class Query : uint32_t {};

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct Viewport {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  float min_z = 0.0f;
  float max_z = 1.0f;
};

enum ClearFlags : uint32_t {
  kClearTarget0 = 0x1,  // Shifted left for the other three.
  kClearTargets = 0xF,
  kClearDepth = 0x10,
  kClearStencil = 0x20,
  kClearAll = kClearTargets | kClearDepth | kClearStencil,
};

// The source is colour target 0 to 3, or kResolveDepth.
enum ResolveFlags : uint32_t {
  kResolveDepth = 0x4,
  kResolveSourceMask = 0x7,
  kResolveSample0 = 0x10,  // Shifted left for the others; without one, samples are averaged.
  kResolveClearColor = 0x100,
  kResolveClearDepth = 0x200,
};

// The resolve flags' top bits scale colours by 2 to this power.
inline constexpr int kResolveExponentShift = 26;
constexpr uint32_t ResolveExponentBias(int32_t exponent) {
  return static_cast<uint32_t>(exponent) << kResolveExponentShift;
}

enum QueryFlags : uint32_t { kQueryEnd = 0x1, kQueryBegin = 0x2 };

inline constexpr uint32_t kSamplers = 26;  // Sampler n is texture fetch constant n ("tf0").
inline constexpr uint32_t kStreams = 16;   // Stream n is vertex fetch constant 95 - n ("vf0").
inline constexpr uint32_t kMaxTiles = 64;
// Of one inline draw's vertices and indices together.
inline constexpr uint32_t kMaxInlineBytes = 0xFF00;

}  // namespace sample::d3d
