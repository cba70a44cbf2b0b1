// Number formats, swizzles, register names and cached options.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/conversions.h"
#include "qorlith-sdk/src/graphics/register_file.h"
#include "tests/support/runtime/scoped_flag.h"

namespace qor::graphics {
namespace {

TEST(Gamma, HitsTheKneesAndClamps) {
  // Gamma is given on a scale of 0 to 255 and linear on 0 to 1023. Between the knees at 64 and 96
  // one gamma step is worth two linear steps.
  const std::pair<float, float> kGammaToLinear[] = {
      {0, 0}, {64, 64}, {96, 128}, {192, 516}, {255, 1023}};
  for (const auto& [gamma, linear] : kGammaToLinear) {
    EXPECT_NEAR(GammaPwlToLinear(gamma / 255) * 1023, linear, 0.01) << gamma;
  }
  EXPECT_EQ(GammaPwlToLinear(-3), 0);
  EXPECT_EQ(GammaPwlToLinear(3), 1);
  EXPECT_EQ(LinearToGammaPwl(std::nanf("")), 0);
  // Results are cut down to a whole gamma step, not rounded: 101 lies 37 above the knee at 64, and
  // 64 + 37 / 2 = 82.5 gives 82.
  const std::pair<float, float> kLinearToGamma[] = {
      {63.5, 63}, {101, 82}, {301, 139}, {700, 215}, {2000, 255}};
  for (const auto& [linear, gamma] : kLinearToGamma) {
    EXPECT_EQ(LinearToGammaPwl(linear / 1023), gamma / 255) << linear;
  }
}

TEST(SmallFloats, UnpackNormalsAndDenormals) {
  EXPECT_EQ(Unpack7e3(0x180), 1.0f);
  // Bits above the 10-bit value are ignored, leaving 0x380: exponent 7 with a bias of 3, hence
  // 2^4.
  EXPECT_EQ(Unpack7e3(0xFF80), 16.0f);
  EXPECT_EQ(Unpack7e3(1), 0x1p-9f);
  EXPECT_EQ(Unpack20e4(0xFFF00000), 1.0f);
  EXPECT_EQ(Unpack20e4(1), 0x1p-34f);
}

TEST(SmallFloats, PackingSaturatesRoundsToEvenAndInvertsUnpacking) {
  EXPECT_EQ(Pack20e4(2.0f, true), 0xFFFFFFu);
  EXPECT_EQ(Pack20e4(std::numeric_limits<float>::infinity(), false), 0xFFFFFFu);
  EXPECT_EQ(Pack20e4(-1.0f, true), 0u);
  EXPECT_EQ(Pack20e4(std::nanf(""), true), 0u);
  // One mantissa step at 1.0 is 2^-20, so this is a tie at half a step and goes to the even code.
  // The next value is 1.5 steps, which rounds to 2 but truncates to 1.
  EXPECT_EQ(Pack20e4(1.0f + 0x1p-21f, true), 0xF00000u);
  EXPECT_EQ(Pack20e4(1.0f + 0x3p-21f, true), 0xF00002u);
  EXPECT_EQ(Pack20e4(1.0f + 0x3p-21f, false), 0xF00001u);
  // The odd stride varies the low bits while still crossing all exponents, without trying all 16
  // million codes.
  for (uint32_t code = 0; code <= 0xFFFFFF; code += 4099) {
    ASSERT_EQ(Pack20e4(Unpack20e4(code), true), code);
  }
}

TEST(Swizzles, ComposeThroughTheHostAndFoldConstants) {
  constexpr uint32_t kBgra = xenos::MakeSwizzle(2, 1, 0, 3);
  // With 3 bits per component, 0x688 selects x, y, z, w in order and so changes nothing, while
  // 0x924 selects constant 4 throughout.
  EXPECT_EQ(ComposeSwizzles(0x688, kBgra), kBgra);
  EXPECT_EQ(ComposeSwizzles(0x924, kBgra), 0x924u);
  // Component selectors are looked up in the host swizzle, so 0 becomes 2, while 6 and 7 fold to
  // the constants 4 and 5.
  EXPECT_EQ(ComposeSwizzles(xenos::MakeSwizzle(0, 6, 7, 2), kBgra), xenos::MakeSwizzle(2, 4, 5, 0));
}

TEST(Names, CoverRegistersFamiliesAndGaps) {
  // Several entries are the last of a numbered family. Fetch constants have six words each, so
  // 0x4800 + 31 * 6 + 5 is 0x48BF, and the next index has no entry.
  const std::pair<uint32_t, const char*> kNames[] = {{0x0A31, "COHER_STATUS_HOST"},
                                                     {0x2114, "PA_CL_VPORT_ZOFFSET"},
                                                     {0x2323, "RB_COPY_SURFACE_SLICE"},
                                                     {0x239F, "PA_CL_UCP_5_W"},
                                                     {0x47FF, "SHADER_CONSTANT_511_W"},
                                                     {0x48BF, "SHADER_CONSTANT_FETCH_31_5"},
                                                     {0x4907, "SHADER_CONSTANT_BOOL_224_255"},
                                                     {0x4927, "SHADER_CONSTANT_LOOP_31"},
                                                     {0x5002, "SHADER_CONSTANT_FLUSH_FETCH_2"}};
  for (const auto& [index, name] : kNames) EXPECT_EQ(RegisterInfoFor(index)->name, name);
  EXPECT_EQ(RegisterInfoFor(0x2114)->type, RegisterInfo::Type::kFloat);
  EXPECT_EQ(RegisterInfoFor(0x48C0), nullptr);
  EXPECT_EQ(RegisterInfoFor(0x5003), nullptr);
  EXPECT_EQ(ColorTargetFormatName(xenos::ColorTargetFormat{15}), "k_32_32_FLOAT");
  EXPECT_EQ(ColorTargetFormatName(xenos::ColorTargetFormat{9}), "kUnknown");
  EXPECT_EQ(DimensionName(xenos::TextureDimension{4}), "unknown");
}

TEST(CachedOptions, ChangeOnlyAtARefresh) {
  RefreshCvarCache();
  ASSERT_EQ(PrimitiveProcessorCacheMinIndicesFlag(), 1024);
  ASSERT_EQ(DumpShadersFlag(), "");
  {
    const test::ScopedFlag number("primitive_processor_cache_min_indices", "7");
    const test::ScopedFlag text("dump_shaders", "dumps");
    EXPECT_EQ(PrimitiveProcessorCacheMinIndicesFlag(), 1024);
    EXPECT_EQ(DumpShadersFlag(), "");
    RefreshCvarCache();
    EXPECT_EQ(PrimitiveProcessorCacheMinIndicesFlag(), 7);
    EXPECT_EQ(DumpShadersFlag(), "dumps");
  }
  // The scoped flags are gone by now, so this keeps their values from staying cached for later
  // tests.
  RefreshCvarCache();
}

}  // namespace
}  // namespace qor::graphics
