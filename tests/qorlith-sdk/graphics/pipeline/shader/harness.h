// Runs guest shaders for real: assembles, translates, draws on software Vulkan, and reads back.
//
//   GuestDraw draw;
//   draw.pixel_source = "mul oC0, c0, c1";
//   draw.pixel_constants = {{1, 2, 3, 4}, {2, 2, 2, 2}};
//   EXPECT_EQ(draw.Color(), (Float4{2, 4, 6, 8}));

#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/modification.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/shader_interface.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/translator_options.h"

namespace qor::graphics::test {

using Float4 = std::array<float, 4>;

inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kMax = std::numeric_limits<float>::max();
// What a pixel holds that nothing was drawn to.
inline constexpr Float4 kUntouched = {-77, -77, -77, -77};

constexpr Float4 Splat(float value) {
  return {value, value, value, value};
}
constexpr float FromBits(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// Without a tolerance, even the sign of a zero must match. Any NaN matches any other.
testing::AssertionResult Matches(const Float4& actual, const Float4& expected, float tolerance = 0);

// The texel at (x, y, z) of level n is {x, y, z, n + 1} times `scale`, where z is the slice, layer
// or face. The signed image holds the negatives.
struct GuestTexture {
  xenos::TextureDimension dimension = xenos::TextureDimension::k2D;  // k2D is also a stack.
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth = 1;
  uint32_t levels = 1;
  float scale = 1;
};

struct Picture {
  uint32_t width = 0;
  std::vector<Float4> colors;  // Of target 0; several samples are averaged.
  std::vector<float> depths;   // Only with one sample.

  const Float4& At(uint32_t x, uint32_t y) const { return colors.at(y * width + x); }
};

// Both are shared by all draws, and hold what earlier ones left there.
std::span<uint32_t> GuestMemory();
std::span<uint32_t> Edram();

// Starts as a quad over the whole target, with every test off and nothing scaled. Clip space has
// (-1, -1) at pixel (0, 0).
struct GuestDraw {
  GuestDraw();

  // Also writes the size into the fetch constant.
  void SetTexture(uint32_t fetch_constant, const GuestTexture& texture);
  void SetVertexBuffer(uint32_t slot, uint32_t byte_address, xenos::Endian endian = {});
  void SetAlphaTest(xenos::CompareFunction function, float reference);
  void SetDepth(float z);

  Picture Draw() const;
  Float4 Color() const { return Draw().At(0, 0); }
  // Runs the vertex shader as kExportCompute.
  void Dispatch(uint32_t invocations) const;

  // Vertex n is at cn and has c[8 + n] in o0, which is (u, v, 0, 1) from 0 to 1 across the target.
  std::string vertex_source = "maxas r0._, r0.x; mov oPos, c[0+a0]; mov o0, c[8+a0]";
  std::vector<Float4> vertex_constants;
  VertexModification vertex{.interpolator_mask = 1};
  uint32_t strip_vertex_count = 4;

  std::string pixel_source = "mov oC0, r0";
  std::vector<Float4> pixel_constants;
  PixelModification pixel{.interpolator_mask = 1};

  // With a larger storage range, shaders still see only the first 128 MiB of each binding.
  TranslatorFeatureSet features{true};
  TranslatorOptions options;
  XeSystemConstants system{};
  XeBoolLoopConstants flow{};
  XeFetchConstants fetch{};
  std::map<uint32_t, GuestTexture> textures;

  uint32_t width = 1;
  uint32_t height = 1;
  bool four_samples = false;
  uint32_t host_sample_mask = UINT32_MAX;
};

}  // namespace qor::graphics::test
