// What a pixel shader is given, and what happens to its results on host render targets.

#include <cmath>

#include "tests/qorlith-sdk/graphics/pipeline/shader/harness.h"

namespace qor::graphics::test {
namespace {

using xenos::CompareFunction;

// Draws small pictures with pixel shaders written as microcode text and compares the colours,
// coverage and depths that reach the targets with worked-out values. Each test fills a GuestDraw
// and draws it again after changing a few fields. Whatever is not changed stays in force, so the
// order of the steps matters. The field shifted here holds a logarithm: 2 stands for four samples.
constexpr uint32_t kFourSamples = 2 << SystemFlag::kMsaaSamplesLog2Shift;
// Four dither levels of 0, under a bit that only switches alpha to coverage on.
constexpr uint32_t kNoDither = 0x100;

TEST(PixelStageTest, GeneratedParametersGivePositionAndFacing) {
  GuestDraw draw;
  draw.width = draw.height = 8;
  draw.pixel_source = "mov oC0, r2";
  draw.pixel.param_gen_enabled = true;
  draw.pixel.param_gen_interpolator = 2;
  draw.system.flags |= SystemFlag::kParamGenBackFaceSign;
  EXPECT_TRUE(Matches(draw.Draw().At(5, 6), {5, 6, 0, 0}));

  // Mirroring X turns the triangles round, so the sign of X now reports a back face. At a render
  // scale of 2, host column 5 is guest column 2.5.
  draw.system.ndc_scale = {-1, 1, 1};
  draw.system.flags |= SystemFlag::kParamGenNegativeZ;
  draw.options.render_scale_x = 2;
  EXPECT_TRUE(Matches(draw.Draw().At(5, 6), {-2.5f, 6, -0.0f, 0}));

  draw.options.render_scale_in_constants = true;
  draw.system.pixel_position_scale_reciprocal = {1, 0.25f};
  EXPECT_TRUE(Matches(draw.Draw().At(0, 6), {-0.0f, 1.5f, -0.0f, 0}));
}

TEST(PixelStageTest, TheAlphaTestSeesAlphaBeforeTheExponentBias) {
  // The four pixels have an alpha that is less, equal, greater and NaN.
  GuestDraw draw;
  draw.width = 4;
  draw.pixel = {.param_gen_enabled = true};
  // The generated X goes into the address register, so pixel 0 takes c0, pixel 1 takes c1, and so
  // on.
  draw.pixel_source = "maxas r0._, r0.x; mov oC0, c[0+a0]";
  draw.pixel_constants = {Splat(0.25f), Splat(0.5f), Splat(0.75f), Splat(kNan)};
  // The bias works as a factor: the first pixel's 0.25 comes out as 1. If the test saw that 1, the
  // pixel would count as greater than 0.5 instead of less.
  draw.system.color_exp_bias[0] = 4;
  // Indexed by the function's number, with one character per pixel. NaN passes for 5 and 7 alone.
  const std::string_view passing[] = {"....", "#...", ".#..", "##..",
                                      "..#.", "#.##", ".##.", "####"};
  for (uint32_t function = 0; function < 8; ++function) {
    draw.SetAlphaTest(CompareFunction{function}, 0.5f);
    std::string drawn;
    for (const Float4& color : draw.Draw().colors) drawn += color == kUntouched ? '.' : '#';
    EXPECT_EQ(drawn, passing[function]) << "function " << function;
  }
  EXPECT_EQ(draw.Color(), Splat(1));

  // Tests made before the shader runs cannot depend on its alpha, so in this mode even kNever lets
  // the colour through.
  draw.SetAlphaTest(CompareFunction::kNever, 0);
  draw.pixel.depth_stencil_mode = DepthStencilMode::kEarlyTests;
  EXPECT_EQ(draw.Color(), Splat(1));
  draw.pixel_source += "; kills_one r0._, r0.w";
  EXPECT_EQ(draw.Color(), kUntouched);
}

TEST(PixelStageTest, AlphaToCoverageUsesTheConsolesThresholdsAndDither) {
  GuestDraw draw;
  draw.pixel_source = "mov oC0, c0";
  draw.pixel_constants = {Splat(0.5f)};
  draw.width = draw.height = 2;
  // Four different two-bit levels give the pixels of the 2 by 2 block different thresholds, so the
  // same alpha of 0.5 draws the left column and leaves the right one untouched.
  draw.system.alpha_to_mask = 0b00'10'01'11;
  EXPECT_EQ(draw.Draw().colors, (std::vector{Splat(0.5f), kUntouched, Splat(0.5f), kUntouched}));

  draw.four_samples = true;
  draw.system.flags |= kFourSamples;
  draw.system.alpha_to_mask = kNoDither;
  uint32_t covered = 0;
  for (uint32_t sample = 0; sample < 4; ++sample) {
    // The host mask lets one sample through per draw, so four draws show which samples the shader
    // covers. The expected 6 is samples 1 and 2, half of the four for an alpha of 0.5.
    draw.host_sample_mask = 1u << sample;
    if (draw.Color() != kUntouched) covered |= 1u << sample;
  }
  EXPECT_EQ(covered, 6u);
}

TEST(PixelStageTest, GammaTargetsGetEncodedColourAndLinearAlpha) {
  GuestDraw draw;
  draw.pixel_source = "mov oC0, c0";
  draw.system.flags |= 1u << SystemFlag::kColorTargetGammaShift;
  draw.pixel_constants = {{0.05f, 0.1f, 0.25f, 0.25f}};
  EXPECT_TRUE(Matches(draw.Color(), {51 / 255.0f, 83 / 255.0f, 127 / 255.0f, 0.25f}, 1e-6f));
  // Colour is held to the range from 0 to 1, while alpha keeps its 2.
  draw.pixel_constants = {{0.75f, 2, -1, 2}};
  EXPECT_TRUE(Matches(draw.Color(), {223 / 255.0f, 1, 0, 2}, 1e-6f));
}

TEST(PixelStageTest, DepthIsCutToTheConsolesFloatAndHalved) {
  using enum DepthStencilMode;
  // Turns a 24-bit code, four bits of exponent above 20 of mantissa, into half the depth it stands
  // for. 0xF00000 has exponent 15 and gives 2^20 * 2^-21 = 0.5, for a guest depth of 1. Exponent 0
  // has no implied leading bit.
  const auto halved = [](uint32_t code) {
    const int exponent = static_cast<int>(code >> 20);
    const auto mantissa = static_cast<float>(code & 0xFFFFF);
    return exponent ? std::ldexp(0x100000 + mantissa, exponent - 36) : std::ldexp(mantissa, -35);
  };
  // Just below 1 a step of the code is 2^-21, and 0.999999 lies about 2.1 steps down: truncation
  // gives 0xEFFFFD, rounding 0xEFFFFE. 0x1.8p-34 is one and a half of the smallest steps, which
  // rounds to the even code 2. A depth of 1.5 is held to 1.
  const struct {
    DepthStencilMode mode;
    float depth;
    uint32_t code;
  } cases[] = {
      {kDepth20e4Truncated, 1, 0xF00000},        {kDepth20e4Truncated, 0.999999f, 0xEFFFFD},
      {kDepth20e4Rounded, 0.999999f, 0xEFFFFE},  {kDepth20e4Rounded, 1.5f, 0xF00000},
      {kDepth20e4Rounded, 0x1.8p-34f, 0x000002}, {kDepth20e4Truncated, 0x1.8p-34f, 0x000001},
      {kDepth20e4Truncated, 0x1p-40f, 0x000000},
  };
  for (const auto& test : cases) {
    GuestDraw written;
    written.pixel.depth_stencil_mode = test.mode;
    written.pixel_source = "mov oDepth.x, c0";
    written.pixel_constants = {{test.depth}};
    EXPECT_EQ(written.Draw().depths[0], halved(test.code)) << std::hex << test.code;

    GuestDraw rasterized;
    rasterized.pixel.depth_stencil_mode = test.mode;
    // The rasterizer's depth goes through the same conversion, but it arrives already in the
    // halved host range.
    rasterized.SetDepth(test.depth / 2);
    EXPECT_EQ(rasterized.Draw().depths[0], halved(test.code)) << std::hex << test.code;
  }
}

}  // namespace
}  // namespace qor::graphics::test
