// Texture operations, on textures whose texels hold their own coordinates.

#include "tests/qorlith-sdk/graphics/pipeline/shader/harness.h"

namespace qor::graphics::test {
namespace {

using enum xenos::TextureDimension;

// Odd and above 16, so that its signs and swizzle lie at an offset in the system constants.
constexpr uint32_t kConstant = 21;
// A small shift, in texels, that the weights expected below contain on top of the exact fraction.
// The stack test subtracts it from its coordinate so that the sum comes out exact.
constexpr float kRoundingOffset = 3.0f / 2048;

// Samples a texture through a shader built around a few statements. Fetch replaces the source and
// its constant on each call, but textures, fetch words, signs and options stay in draw_, so the
// later checks of a test build on the earlier ones.
class TextureTest : public testing::Test {
 protected:
  // The result in r1 of statements that have `coordinates` in r2.
  Float4 Fetch(const std::string& statements, const Float4& coordinates = {}) {
    draw_.pixel_source = "mov r2, c0;" + statements + "; mov oC0, r1";
    draw_.pixel_constants = {coordinates};
    return draw_.Color();
  }
  // A fetch constant is six words long. Assigning through the reference replaces a whole word, so
  // setting one field clears its neighbours.
  uint32_t& FetchWord(uint32_t word) { return draw_.fetch.fetch_constants[kConstant * 6 + word]; }
  void SetSigns(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    // Each texture has a byte of signs, four to a word: 21 is byte 1 of word 5. The assignment
    // clears the signs of textures 20, 22 and 23.
    draw_.system.texture_swizzled_signs[5] = (x | y << 2 | z << 4 | w << 6) << 8;
  }

  GuestDraw draw_;
};

// Normalized coordinates are scaled by the size and cut: 0.7 * 8 = 5.6 finds texel 5. Texel
// offsets are added after scaling. Cube coordinates run from 1 to 2 within a face, so 1.3 on a
// face of 4 finds texel 1, and the face number is cut and held at 0 from below.
TEST_F(TextureTest, EveryDimensionFindsItsTexel) {
  const std::string texels = ", UnnormalizedTextureCoords=true";
  const std::string fetch_3d = "tfetch3D r1, r2.xyz, tf21";
  const struct {
    GuestTexture texture;
    std::string source;
    Float4 coordinates;
    Float4 expected;
  } cases[] = {
      {{k1D, 8}, "tfetch1D r1, r2.y, tf21", {0, 0.7f}, {5, 0, 0, 1}},
      {{k2D, 8, 4}, "tfetch2D r1, r2.xy, tf21", {0.3f, 0.8f}, {2, 3, 0, 1}},
      {{k2D, 8, 4}, "tfetch2D r1, r2.xy, tf21, OffsetX=2, OffsetY=-1", {0.3f, 0.8f}, {4, 2, 0, 1}},
      {{k2D, 8, 4}, "tfetch2D r1.yx1, r2.wz, tf21" + texels, {0, 0, 2, 6}, {2, 6, 1, 0}},
      {{k2D, 8, 4, 5}, fetch_3d, {0.3f, 0.8f, 0.7f}, {2, 3, 3, 1}},
      {{k2D, 8, 4, 5}, fetch_3d + ", OffsetZ=1" + texels, {1, 2, 3}, {1, 2, 4, 1}},
      {{k3D, 8, 4, 5}, fetch_3d, {0.3f, 0.8f, 0.7f}, {2, 3, 3, 1}},
      {{k3D, 8, 4, 5}, fetch_3d + ", OffsetZ=1" + texels, {1, 2, 3}, {1, 2, 4, 1}},
      {{kCube, 4, 4, 6}, "tfetchCube r1, r2.xyz, tf21", {1.3f, 1.8f, 5.7f}, {1, 3, 5, 1}},
      {{kCube, 4, 4, 6}, "tfetchCube r1, r2.xyz, tf21", {1.3f, 1.8f, -1}, {1, 3, 0, 1}},
  };
  for (const auto& test : cases) {
    draw_.SetTexture(kConstant, test.texture);
    EXPECT_EQ(Fetch(test.source, test.coordinates), test.expected) << test.source;
  }
  for (const float face : {0, 1, 2, 3, 4, 5}) {
    EXPECT_EQ(Fetch("tfetchCube r1, r2.xyz, tf21", {1.1f, 1.6f, face}), (Float4{0, 2, face, 1}));
  }
}

TEST_F(TextureTest, StacksAreBlendedWhenTheInstructionOrTheConstantAsks) {
  // With one texel per layer, the third component of the result is the layer number, and a blend
  // of two layers shows as a fraction.
  draw_.SetTexture(kConstant, {k2D, 1, 1, 4});
  const auto layer = [&](const std::string& filters) {
    return Fetch("tfetch3D r1, r2.xyz, tf21, UnnormalizedTextureCoords=true" + filters,
                 {0, 0, 1.75f - kRoundingOffset})[2];
  };
  EXPECT_EQ(layer(", VolMagFilter=linear, VolMinFilter=linear"), 1.75f);
  EXPECT_EQ(layer(", VolMagFilter=point, VolMinFilter=point"), 1);
  // The coordinates are the same in every pixel, so the texture counts as magnified and the linear
  // minification filter has no effect.
  EXPECT_EQ(layer(", VolMagFilter=point, VolMinFilter=linear"), 1);
  EXPECT_EQ(layer(""), 1);
  FetchWord(4) = 1;  // Linear magnification.
  EXPECT_EQ(layer(""), 1.25f);
  EXPECT_EQ(layer(", UseComputedLOD=false"), 1.25f);
}

TEST_F(TextureTest, SignsSwizzlesAndTheExponentAreApplied) {
  // The texel is (0, 0.25, 0.5, 0.25).
  draw_.SetTexture(kConstant, {.width = 1, .height = 2, .depth = 3, .scale = 0.25f});
  const auto fetch = [&] { return Fetch("tfetch3D r1, r2.xyz, tf21", {0, 0.9f, 0.9f}); };
  // Gamma 0.5 lies on the third segment: (254 + trunc(254 / 256)) / 1023.
  const Float4 converted = {-1, -0.25f, 254 / 1023.0f, 0.25f};
  // Sign 2 maps 0 to -1, sign 1 reads a signed view, which here gives the negated texel, sign 3
  // converts gamma, and sign 0 leaves the value alone.
  SetSigns(2, 1, 3, 0);
  EXPECT_TRUE(Matches(fetch(), converted, 1e-6f));

  SetSigns(0, 1, 0, 0);
  // Swizzles take 12 bits, two textures to a word, so 21 is the upper half of word 10. Selectors 5
  // and 4 give the constants one and zero. Signs belong to the components after the swizzle: Y
  // takes the texel's 0.5 and is the one negated.
  draw_.system.texture_swizzles[10] = xenos::MakeSwizzle(5, 2, 4, 1) << 12;
  EXPECT_EQ(fetch(), (Float4{1, -0.5f, 0, 0.25f}));
  // The exponent is a signed field of six bits, and -1 halves the result, including the one that
  // came from the swizzle.
  FetchWord(3) = (-1 & 63) << 13;
  EXPECT_EQ(fetch(), (Float4{0.5f, -0.25f, 0, 0.125f}));

  FetchWord(3) = 0;
  SetSigns(2, 1, 3, 0);
  // The swizzle set above is still in the constants, yet the plain result is expected: with this
  // feature the shader must leave the swizzle to the image view.
  draw_.features.image_view_format_swizzle = true;
  EXPECT_TRUE(Matches(fetch(), converted, 1e-6f));
}

TEST_F(TextureTest, TheLevelFollowsGradientsRegistersAndBiases) {
  // A texture of 16 texels across 4 pixels is at level 2.
  draw_.width = draw_.height = 4;
  draw_.SetTexture(kConstant, {.width = 16, .height = 16, .levels = 5});
  const auto level = [&](const std::string& source) {
    // The texel's last component is one more than its level. The coordinates double as register
    // levels and gradients: 3 is a level, 0.5 * 16 texels and 8 unnormalized texels are both
    // gradients of level 3.
    return Fetch(source, {3, 0.5f, 0, 8})[3] - 1;
  };
  const std::string fetch = "tfetch2D r1, r0.xy, tf21";
  EXPECT_EQ(level(fetch), 2);
  EXPECT_EQ(level(fetch + ", LODBias=-1"), 1);
  EXPECT_EQ(level(fetch + ", UseComputedLOD=false"), 0);
  EXPECT_EQ(level("setTexLOD r2.x;" + fetch + ", UseComputedLOD=false, UseRegisterLOD=true"), 3);
  EXPECT_EQ(level("setGradientV r2.zyz;" + fetch + ", UseRegisterGradients=true"), 3);
  EXPECT_EQ(level("setGradientH r2.wzz;" + fetch +
                  ", UseRegisterGradients=true, UnnormalizedTextureCoords=true"),
            3);
  EXPECT_TRUE(Matches(Fetch("getCompTexLOD2D r1, r0.xy, tf21"), {2, 0, 0, 0}, 0.05f));
  // The product runs to 1 across and 2 down over four pixels, so the steps are 0.25 and 0.5. Both
  // horizontal differences come before the vertical ones.
  EXPECT_EQ(Fetch("mul r0, r0, c0; getGradients r1, r0.xy, tf21", {1, 2}),
            (Float4{0.25f, 0, 0, 0.5f}));

  // The bias is a signed field of ten bits in steps of 1/32, so -64 takes two levels off.
  FetchWord(4) = (-64 & 1023) << 12;
  EXPECT_EQ(level(fetch), 0);

  FetchWord(4) = 0;
  draw_.SetTexture(kConstant, {kCube, 16, 16, 6, 5});
  EXPECT_EQ(level("add r0.xy, r0, r0.w; tfetchCube r1, r0.xyz, tf21"), 2);
}

TEST_F(TextureTest, WeightsAndOffsetsCountTheTexelsOfAScaledTexture) {
  draw_.SetTexture(kConstant, {k2D, 4, 4});
  const auto weights = [&] { return Fetch("getWeights2D r1, r2.xy, tf21", {0.5f, 0.3125f}); };
  // On 4 texels, 0.3125 is 1.25, which is 0.75 past the centre of a texel. On 8 it is 2.5, exactly
  // a centre, so the scaled weight is 0.
  const Float4 unscaled = {0.5f + kRoundingOffset, 0.75f + kRoundingOffset, 0, 0};
  const Float4 scaled = {0.5f + kRoundingOffset, kRoundingOffset, 0, 0};
  EXPECT_EQ(weights(), unscaled);

  draw_.options.render_scale_x = draw_.options.render_scale_y = 2;
  EXPECT_EQ(weights(), unscaled);
  // The render scale by itself changes nothing; the texture's own bit must say that it was scaled.
  draw_.system.textures_resolution_scaled = 1u << kConstant;
  EXPECT_EQ(weights(), scaled);

  draw_.options = {.render_scale_in_constants = true};
  draw_.system.texture_resolution_scale = {2, 2, 0.5f, 0.5f};
  EXPECT_EQ(weights(), scaled);
  // This replaces the host texture but not the guest's fetch constant, which still describes 4 by
  // 4. The offset moves by one host texel, from 4 to 5; a guest texel would have led to 6.
  draw_.textures[kConstant] = {k2D, 8, 8};
  EXPECT_EQ(Fetch("tfetch2D r1, r2.xy, tf21, OffsetX=1", {0.5f, 0.5f}), (Float4{5, 4, 0, 1}));
}

TEST_F(TextureTest, VertexShadersSampleWithoutDerivatives) {
  draw_.SetTexture(kConstant, {k2D, 8, 4});
  draw_.vertex_constants[20] = {0.3f, 0.8f};
  // A vertex stage has no neighbouring pixels to take differences from, so the gradient is
  // expected to be 0. It overwrites the fetched 1 in the last component.
  draw_.vertex_source +=
      "; mov r1, c20; tfetch2D r2, r1.xy, tf21; getGradients r2.___x, r1.xy, tf21; mov o0, r2";
  EXPECT_EQ(draw_.Color(), (Float4{2, 3, 0, 0}));
}

}  // namespace
}  // namespace qor::graphics::test
