// The interlock path: where samples land in the EDRAM, and what is tested, blended and packed.

#include <algorithm>

#include "tests/qorlith-sdk/graphics/pipeline/shader/harness.h"

namespace qor::graphics::test {
namespace {

using xenos::BlendFactor;
using xenos::BlendOp;
using xenos::CompareFunction;
using xenos::StencilOp;
using Words = std::vector<uint32_t>;

// A tile is 80 words wide and 16 high. With two tiles to a row, pixel (81, 17) falls in tile 3, at
// column 1 of its row 1, which is word 80 + 1.
constexpr uint32_t kTile = 1280;
// Depth starts at word 0 and has the four tiles before this one, so the two targets do not
// overlap.
constexpr uint32_t kColorBase = 4 * kTile;
constexpr uint32_t kDepthWord = 40;  // Of pixel (0, 0).
constexpr uint32_t kOld = 0xEEEEEEEE;
constexpr uint32_t kFormat8888 = 96;
constexpr uint32_t kFormatFloat2 = 31;
constexpr uint32_t kAnyDepth = SystemFlag::kEdramDepthPassIfLess |
                               SystemFlag::kEdramDepthPassIfEqual |
                               SystemFlag::kEdramDepthPassIfGreater;

// The same equation for colour and alpha.
constexpr uint32_t Blend(BlendFactor source, BlendOp op, BlendFactor destination) {
  // Source factor in bits 0 to 4, operation from bit 5, destination factor from bit 8. The
  // multiplication repeats the low half in the high one, for instance 0x0101 as 0x01010101.
  return (static_cast<uint32_t>(source) | static_cast<uint32_t>(op) << 5 |
          static_cast<uint32_t>(destination) << 8) *
         0x10001;
}

// The EDRAM is shared by the whole process, so the constructor refills the eight tiles in use
// before each test. A draw left at these defaults replaces the colour with c0 unblended, which
// packs to 0xFF0080FF, red in the lowest byte.
class EdramTest : public testing::Test {
 protected:
  EdramTest() {
    std::ranges::fill(Edram().first(8 * kTile), kOld);
    draw_.options.edram_interlock = true;
    draw_.pixel_source = "mov oC0, c0";
    draw_.pixel_constants = {{1, 0.5f, 0, 1}};
    system_.edram_32bpp_tile_pitch_dwords_scaled = 2 * kTile;
    system_.edram_rt_base_dwords_scaled[0] = kColorBase;
    system_.edram_rt_format_flags[0] = kFormat8888;
    system_.edram_rt_blend_factors_ops[0] =
        Blend(BlendFactor::kOne, BlendOp::kAdd, BlendFactor::kZero);
    system_.edram_rt_clamp[0] = {0, 0, 1, 1};
  }

  // Flags are added and none removed, so a comparison set later joins the earlier ones.
  void EnableDepth(uint32_t flags) {
    system_.flags |= SystemFlag::kEdramDepthStencil | SystemFlag::kEdramDepthWrite | flags;
  }
  // The two words of pixel (0, 0) after a draw over `old`.
  Words DrawOver(const Words& old) {
    // `old` may be a single word; the second word then keeps what it held.
    std::ranges::copy(old, Edram().begin() + kColorBase);
    draw_.Draw();
    return {Edram()[kColorBase], Edram()[kColorBase + 1]};
  }
  // The words that have changed since the last call, counted from `base`.
  static Words TakeChanged(uint32_t base) {
    // The exchange puts kOld back as it reads, so the next draw starts from unmarked memory. A
    // draw that stored kOld itself would count as no change.
    Words changed;
    for (uint32_t i = 0; i < 4 * kTile; ++i) {
      if (std::exchange(Edram()[base + i], kOld) != kOld) changed.push_back(i);
    }
    return changed;
  }

  GuestDraw draw_;
  XeSystemConstants& system_ = draw_.system;
};

TEST_F(EdramTest, SamplesLandWhereTheConsoleKeepsThem) {
  const struct {
    float x, y;
    uint32_t host_samples;  // 0 for a target with one sample.
    uint32_t format;
    Words color;
    Words depth;
  } cases[] = {
      {0, 0, 0, kFormat8888, {0}, {40}},
      {45, 0, 0, kFormat8888, {45}, {5}},
      {81, 17, 0, kFormat8888, {3 * kTile + 81}, {3 * kTile + 121}},
      {45, 1, 0, kFormatFloat2, {kTile + 90, kTile + 91}, {85}},
      {0, 0, 0b1111, kFormat8888, {0, 1, 80, 81}, {40, 41, 120, 121}},
      {1, 1, 0b0010, kFormatFloat2, {166, 167}, {203}},
  };
  EnableDepth(kAnyDepth);
  draw_.width = 128;
  draw_.height = 32;
  // The quad spans 2 units, so these factors shrink it to 2/128 by 2/32, exactly one pixel of the
  // target. The offset then moves it to the centre of the pixel under test, for x = 45 to 45.5 /
  // 64 - 1.
  system_.ndc_scale = {1.0f / 128, 1.0f / 32, 1};
  for (const auto& test : cases) {
    system_.ndc_offset = {(test.x + 0.5f) / 64 - 1, (test.y + 0.5f) / 16 - 1, 0};
    system_.edram_rt_format_flags[0] = test.format;
    // None of these settings is undone, so cases with four samples must stay at the end of the
    // table. There a pixel takes 2 by 2 samples: the one chosen in pixel (1, 1) is at column 3,
    // row 2, and with two words to a sample starts at 2 * 80 + 2 * 3 = 166.
    if (test.host_samples) {
      draw_.four_samples = true;
      draw_.host_sample_mask = test.host_samples;
      system_.flags |= 2 << SystemFlag::kMsaaSamplesLog2Shift;
    }
    draw_.Draw();
    EXPECT_EQ(TakeChanged(kColorBase), test.color) << test.x << ", " << test.y;
    EXPECT_EQ(TakeChanged(0), test.depth) << test.x << ", " << test.y;
  }
}

TEST_F(EdramTest, ColoursArePackedAndUnpackedInEveryFormat) {
  const struct {
    uint32_t format;
    Float4 color;
    Words packed;
  } cases[] = {
      {96, {1, 0.5f, -1, 0.2f}, {0x330080FF, kOld}},
      {97, {1, 0.25f, 0.05f, 0.2f}, {0x33337FFF, kOld}},
      {106, {1, 0.5f, 0, 0.4f}, {0x400803FF, kOld}},
      {67, {1, 0.3f, 40, 0.5f}, {0x180 | 0x09A << 10 | 0x3FF << 20 | 2u << 30, kOld}},
      {76, {kNan, 0x1p-9f, 0x1p-10f, 0}, {0x001 << 10, kOld}},
      {100, {32, -40}, {0x80017FFF, kOld}},
      {117, {1, kNan, -1, 16}, {0x00000400, 0x4000FC00}},
      {6, {1, 1e9f}, {0x7BFF3C00, kOld}},
      {23, {1, -2, kNan, 0.5f}, {0xC0003C00, 0x38000000}},
      {31, {1, -2}, {0x3F800000, 0xC0000000}},
      {14, {1, -2}, {0x3F800000, kOld}},
  };
  system_.edram_rt_clamp[0] = {-32, -32, 32, 32};
  for (const auto& test : cases) {
    system_.edram_rt_format_flags[0] = test.format;
    draw_.pixel_constants = {test.color};
    // Has to be set again in each round, because the second half of the loop leaves the blender
    // keeping the destination.
    system_.edram_rt_blend_factors_ops[0] =
        Blend(BlendFactor::kOne, BlendOp::kAdd, BlendFactor::kZero);
    EXPECT_EQ(DrawOver({kOld, kOld}), test.packed) << "format " << test.format;
    // Keeping the destination through the blender takes it to floats and back.
    system_.edram_rt_blend_factors_ops[0] =
        Blend(BlendFactor::kZero, BlendOp::kAdd, BlendFactor::kOne);
    EXPECT_EQ(DrawOver(test.packed), test.packed) << "format " << test.format;
  }
}

TEST_F(EdramTest, BlendingAndTheKeepMask) {
  using enum BlendFactor;
  // In 255ths: the source is (255, 102, 0, 51) once clamped, the destination (0, 200, 100, 255).
  draw_.pixel_constants = {{3, 0.4f, 0, 0.2f}};
  system_.edram_blend_constant = {0.2f, 0.5f, 1, 0};
  // In the first case green is 102 * 0.2 + 200 * 0.8 = 180, or 0xB4. kMin and kMax ignore the
  // factors, which is why zeros there do not blank the result.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {Blend(kSrcAlpha, BlendOp::kAdd, kOneMinusSrcAlpha), 0xD650B433},
      {Blend(kOne, BlendOp::kSubtract, kOne), 0x000000FF},
      {Blend(kOne, BlendOp::kReverseSubtract, kOne), 0xCC646200},
      {Blend(kZero, BlendOp::kMin, kZero), 0x33006600},
      {Blend(kZero, BlendOp::kMax, kZero), 0xFF64C8FF},
      {Blend(kConstantColor, BlendOp::kAdd, kSrcColor), 0x33008333},
      {Blend(kSrcAlphaSaturate, BlendOp::kAdd, kOneMinusDstColor), 0x003D2B00},
  };
  for (const auto& [blend, expected] : cases) {
    system_.edram_rt_blend_factors_ops[0] = blend;
    EXPECT_EQ(DrawOver({0xFF64C800})[0], expected) << std::hex << blend;
  }

  // Set bits keep the old word. The last blend of the loop is still in force and makes green 0x2B,
  // while red 0x12 and blue 0x64 are kept.
  system_.edram_rt_keep_mask = {0x00FF00FF, UINT32_MAX};
  EXPECT_EQ(DrawOver({0xFF64C812})[0], 0x00642B12u);
  system_.edram_rt_blend_factors_ops[0] = Blend(kOne, BlendOp::kAdd, kZero);
  system_.edram_rt_format_flags[0] = kFormatFloat2;
  EXPECT_EQ(DrawOver({kOld, kOld}), (Words{0x40EE00EE, kOld}));
}

TEST_F(EdramTest, TheDepthTestGatesColourAndWritesEitherFormat) {
  EnableDepth(SystemFlag::kEdramDepthPassIfLess);
  draw_.SetDepth(0.25f);
  system_.edram_poly_offset_front_offset = 0.25f;
  // Depth 0x800001 over stencil 0x12. The draw arrives at 0.25 + 0.25 = 0.5, or 0x800000, so it is
  // one step nearer and passes; the second draw then meets an equal depth and fails.
  Edram()[kDepthWord] = 0x80000112;
  EXPECT_EQ(DrawOver({kOld})[0], 0xFF0080FFu);
  EXPECT_EQ(Edram()[kDepthWord], 0x80000012u);
  EXPECT_EQ(DrawOver({kOld})[0], kOld);

  system_.flags |= SystemFlag::kEdramDepthFloat24 | SystemFlag::kEdramDepthPassIfGreater;
  draw_.pixel_source += "; mov oDepth.x, c1";
  // A depth written by the shader is expected without the polygon offset. Less and greater are now
  // both set, so a depth on either side of the old one passes.
  draw_.pixel_constants.push_back({0.999999f});
  EXPECT_EQ(DrawOver({kOld})[0], 0xFF0080FFu);
  EXPECT_EQ(Edram()[kDepthWord], 0xEFFFFE12u);
}

TEST_F(EdramTest, ADiscardedPixelLeavesNoDepthBehind) {
  EnableDepth(kAnyDepth);
  // Both regions are read back, and so reset, whatever the first one shows. A leftover cannot
  // spill into the next check.
  const auto leaves_nothing = [&] {
    draw_.Draw();
    const bool no_depth = TakeChanged(0).empty();
    return TakeChanged(kColorBase).empty() && no_depth;
  };
  draw_.pixel_constants = {Splat(0.5f)};
  draw_.SetAlphaTest(CompareFunction::kLess, 0.5f);
  EXPECT_TRUE(leaves_nothing());
  draw_.SetAlphaTest(CompareFunction::kAlways, 0);
  system_.alpha_to_mask = 0x100;
  EXPECT_TRUE(leaves_nothing());
  system_.alpha_to_mask = 0;
  EXPECT_FALSE(leaves_nothing());

  system_.flags |= SystemFlag::kEdramDepthStencilEarlyWrite;
  draw_.pixel_source += "; kills_gt r0._, c0.x";
  EXPECT_TRUE(leaves_nothing());
  draw_.features.demote_to_helper_invocation = false;
  EXPECT_TRUE(leaves_nothing());
}

TEST_F(EdramTest, StencilOperationsChangeOnlyTheMaskedStencil) {
  using enum StencilOp;
  const auto stencil_after = [&](uint32_t old, CompareFunction function, StencilOp fail,
                                 StencilOp pass, StencilOp depth_fail) {
    // The comparison takes the low three bits, and each operation the next three.
    system_.edram_stencil_front[1] =
        static_cast<uint32_t>(function) | static_cast<uint32_t>(fail) << 3 |
        static_cast<uint32_t>(pass) << 6 | static_cast<uint32_t>(depth_fail) << 9;
    Edram()[kDepthWord] = 0x12345600 | old;
    draw_.Draw();
    // Taking the depth bits away leaves the stencil; a changed depth would push the difference out
    // of the range 0 to 255.
    return Edram()[kDepthWord] - 0x12345600;
  };
  draw_.pixel_source = "";
  system_.flags |= SystemFlag::kEdramDepthStencil | SystemFlag::kEdramStencilTest | kAnyDepth |
                   SystemFlag::kEdramDepthStencilEarlyWrite;
  system_.edram_stencil_front[0] = 0xFF0F35;  // Reference 0x35, read mask 0x0F.
  const struct {
    StencilOp op;
    uint32_t old, expected;
  } cases[] = {
      {kKeep, 7, 7},
      {kZero, 7, 0},
      {kReplace, 7, 0x35},
      {kIncrementClamp, 255, 255},
      {kDecrementClamp, 0, 0},
      {kInvert, 7, 0xF8},
      {kIncrementWrap, 255, 0},
      {kDecrementWrap, 0, 255},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(stencil_after(test.old, CompareFunction::kAlways, kZero, test.op, kZero),
              test.expected);
  }

  system_.flags &= ~kAnyDepth;
  // The write mask is now 0xF0 and, without depth flags, the depth test fails. 0xA5 matches the
  // reference in its low four bits, so it is inverted to 0x5A, of which the high digit is stored:
  // 0x55. 0xA6 does not match and is zeroed down to 0x06.
  system_.edram_stencil_front[0] = 0xF00F35;
  EXPECT_EQ(stencil_after(0xA5, CompareFunction::kEqual, kZero, kKeep, kInvert), 0x55u);
  EXPECT_EQ(stencil_after(0xA6, CompareFunction::kEqual, kZero, kKeep, kInvert), 0x06u);
}

}  // namespace
}  // namespace qor::graphics::test
