/*
 * Draws small textures through Blitter and reads the targets back to compare exact texels.
 * BlitWhole stretches a whole source over a whole target, and BlitOne narrows that to a single
 * colour. The tests cover copying and scaling, colour and gamma conversion, multisampled sources,
 * the guest's packed depth, fills, and calls that must draw nothing.
 */
#include "kestrane/src/device/blitter.h"

#include <gmock/gmock.h>

#include "tests/support/gpu/drawing_test.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using gpu::Color;
using gpu::Format;
using gpu::Ref;
using gpu::Texture;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;
using Kind = Blitter::Kind;

auto Near(const Color& color, float tolerance = 1e-5f) {
  return Pointwise(FloatNear(tolerance), color);
}

gpu::Rect Whole(const Texture& texture) {
  return {0, 0, static_cast<int32_t>(texture.width()), static_cast<int32_t>(texture.height())};
}

class BlitterTest : public test::DrawingTest {
 protected:
  void SetUp() override {
    // The base class has to set up first, since the blitter is initialized with its render device.
    DrawingTest::SetUp();
    ASSERT_TRUE(blitter_.Initialize(render_device()));
  }

  void BlitWhole(Texture& source, Kind kind, Texture& target,
                 const Blitter::Options& options = {}) {
    blitter_.Blit(context(), source.SampledView(), kind, Whole(source), target.TargetView(),
                  Whole(target), options);
  }

  Color BlitOne(Texture& source, Kind kind, const Blitter::Options& options) {
    // A 32-bit float target stores values outside 0 to 1 unclamped, so any clamping seen comes
    // from the blitter.
    const Ref<Texture> target = MakeTarget(Format::kRgba32Float, 1, 1);
    BlitWhole(source, kind, *target, options);
    return Read<Color>(*target).at(0);
  }

  Color BlitOne(const Color& color, Kind kind, const Blitter::Options& options) {
    return BlitOne(*MakeTexture<Color>(Format::kRgba32Float, 1, {color}), kind, options);
  }

  Blitter blitter_;
};

TEST_F(BlitterTest, CopiesOneRectangleUprightAndLeavesTheRest) {
  const auto source = MakeTexture<uint8_t>(Format::kR8Unorm, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (const Kind kind :
       {Kind::kColor, Kind::kDepth, Kind::kScaled, Kind::kDepthScaled, Kind::kBox}) {
    const auto target = MakeTarget(Format::kR8Unorm, 3, 3);
    // Rectangles are x, y, width and height: 2, 3, 5 and 6 are taken from the upper right and land
    // in the lower left. Source and target sizes match, so the scaling kinds must give the same
    // texels as the plain ones.
    blitter_.Blit(context(), source->SampledView(), kind, {1, 0, 2, 2}, target->TargetView(),
                  {0, 1, 2, 2}, {});
    EXPECT_THAT(Read<uint8_t>(*target), ElementsAre(0, 0, 0, 2, 3, 0, 5, 6, 0)) << int(kind);
  }
}

TEST_F(BlitterTest, ConvertsColours) {
  // Red and blue are swapped before the swizzle is applied. The swizzle has three bits a channel,
  // red lowest: 0 to 3 pick a channel, 4 and 6 give zero, 5 and 7 give one. The guest's float
  // format limits colours to 0 to 31.875, and two alpha bits round 0.6 to 2/3.
  const struct {
    Kind kind;
    Blitter::Options options;
    Color in;
    Color out;
  } cases[] = {
      {Kind::kColor, {.swap_red_blue = true, .color_factor = 2}, {1, 2, 3, 4}, {6, 4, 2, 8}},
      {Kind::kColor, {.guest_2_10_10_10_float = true}, {40, -1, 3, 0.6f}, {31.875f, 0, 3, 0.6f}},
      {Kind::kColor,
       {.guest_2_10_10_10_float = true, .alpha_2_bits = true},
       {0, 0, 0, 0.6f},
       {0, 0, 0, 2 / 3.0f}},
      {Kind::kScaled, {.swizzle = 0b101'100'001'000}, {.2f, .4f, .6f, .8f}, {.2f, .4f, 0, 1}},
      {Kind::kBox,
       {.swap_red_blue = true, .swizzle = 0b111'110'011'000},
       {1, 2, 3, 4},
       {3, 4, 0, 1}},
      {Kind::kDepth, {}, {0.25f, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 0.25f}},
  };
  for (const auto& c : cases) EXPECT_THAT(BlitOne(c.in, c.kind, c.options), Near(c.out));
}

TEST_F(BlitterTest, ScalesBilinearlyByBoxOrToTheNearest) {
  const auto scale = [&](const std::vector<float>& row, Kind kind, uint32_t width) {
    const auto target = MakeTarget(Format::kR32Float, width, 1);
    BlitWhole(*MakeTexture(Format::kR32Float, row.size(), row), kind, *target);
    return Read<float>(*target);
  };
  // The four target centres fall at -0.25, 0.25, 0.75 and 1.25 texels from the first source
  // centre; the outer two are clamped to the edge, the inner two give 2 and 6.
  EXPECT_THAT(scale({0, 8}, Kind::kScaled, 4), ElementsAre(0, 2, 6, 8));
  EXPECT_THAT(scale({0, 8}, Kind::kDepthScaled, 4), ElementsAre(0, 0, 8, 8));
  EXPECT_THAT(scale({8, 0, 0, 0, 4, 4, 4, 20}, Kind::kBox, 2), ElementsAre(2, 8));
  // Two taps, at 0.75 and 2.25.
  EXPECT_THAT(scale({8, 0, 0}, Kind::kBox, 1), ElementsAre(FloatNear(3, 0.05f)));
}

TEST_F(BlitterTest, ReadsOneSampleOrTheMeanWithinTheGuestsRange) {
  const auto source =
      render_device().CreateTexture({.format = Format::kRgba16Float,
                                     .samples = 4,
                                     .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget});
  // Reading gl_SampleID runs the shader once per sample, so the samples of the pixel hold 0, 1, 2
  // and 100.
  auto desc = FullScreen("color = vec4(gl_SampleID == 3 ? 100 : gl_SampleID, 0, 0, 1);",
                         {.colors = {Format::kRgba16Float}, .samples = 4});
  context().SetColorTarget(source->TargetView());
  Use(desc);
  context().Draw(3);

  // Each sample is limited before averaging, which gives 8.71875. Limiting the mean instead would
  // leave it at 25.75.
  EXPECT_THAT(BlitOne(*source, Kind::kColorMsaa, {.samples = 4, .guest_2_10_10_10_float = true}),
              Near({(0 + 1 + 2 + 31.875f) / 4, 0, 0, 1}));
  EXPECT_THAT(BlitOne(*source, Kind::kColorMsaa, {.samples = 4, .sample = 2}), Near({2, 0, 0, 1}));
  EXPECT_THAT(BlitOne(*source, Kind::kDepthMsaa, {.samples = 4, .sample = 1}), Near({1, 1, 1, 1}));
  // With no sample named, depth takes sample 0, where colour takes the mean.
  EXPECT_THAT(BlitOne(*source, Kind::kDepthMsaa, {.samples = 4}), Near({0, 0, 0, 0}));
}

TEST_F(BlitterTest, AppliesBothKindsOfGammaRamp) {
  // The ramp is a texture of 256 by 4. The table uses its first row: 0.2 * 255 is entry 51, which
  // holds ten bits a channel with red on top. The piecewise ramp reads green from the third row.
  std::vector<uint32_t> entries(256 * 4);
  entries[51] = 1023 << 20 | 512 << 10;          // 0.2 in the table.
  entries[256 * 2 + 205 / 8] = 800 << 16 | 500;  // 0.2 is level 205, step 5, of green's segments.
  const auto ramp = MakeTexture(Format::kR32Uint, 256, entries);
  const Color grey = {0.2f, 0.2f, 0.2f, 0};

  Blitter::Options options = {.ramp = ramp->SampledView()};
  EXPECT_THAT(BlitOne(grey, Kind::kGamma, options), Near({1, 512 / 1023.0f, 0, 1}, 1e-7f));
  options.round_to_half = true;
  // Half floats between 0.5 and 1 are 1/2048 apart, and 512/1023 lies closest to 1025/2048. The
  // zero tolerance demands exactly that value.
  EXPECT_THAT(BlitOne(grey, Kind::kGamma, options), Near({1, 1025 / 2048.0f, 0, 1}, 0));
  options = {.ramp = ramp->SampledView(), .ramp_kind = Blitter::RampKind::kPiecewiseLinear};
  // The low half of the entry is the base and the high half the rise over eight steps: 500 + 800 *
  // 5 / 8 = 1000, out of 1023 * 64 = 65472.
  EXPECT_THAT(BlitOne(grey, Kind::kGamma, options), Near({0, 1000 / 65472.0f, 0, 1}, 1e-7f));
}

TEST_F(BlitterTest, PacksDepthAndStencilAsTheGuestDoes) {
  // The 24-bit float has 4 exponent bits above 20 mantissa bits. 1 is 0xF00000, 2 is beyond the
  // range and saturates, negative depth becomes 0, and 2^-15 is below the smallest normal value
  // and is stored as a denormal, 0x080000. Without float24, depth is rounded to a multiple of
  // 1/16777215.
  const struct {
    float depth;
    bool float24;
    uint32_t bits;
  } cases[] = {{1, true, 0xF00000},    {0.5f, true, 0xE00000},
               {1.5f, true, 0xF80000}, {2, true, 0xFFFFFF},
               {-1, true, 0},          {0x1p-15f, true, 0x080000},
               {1, false, 0xFFFFFF},   {0.25f, false, 0x400000},
               {0, false, 0},          {0xC00001 / 16777215.0f, false, 0xC00001}};
  const auto stencil = MakeTarget(Format::kD32FloatS8Uint, 1, 1);
  context().ClearDepthStencil(stencil->TargetView(), 0, 0x5A);
  const auto target = MakeTarget(Format::kRgba8Unorm, 1, 1);
  for (const auto& c : cases) {
    BlitWhole(*MakeTexture<float>(Format::kR32Float, 1, {c.depth}), Kind::kDepthStencilPacked,
              *target, {.stencil = stencil->StencilView(), .float24_depth = c.float24});
    // Depth fills the upper 24 bits and stencil the low byte.
    EXPECT_THAT(Read<uint32_t>(*target), ElementsAre(c.bits << 8 | 0x5A)) << c.depth;
  }
}

TEST_F(BlitterTest, UnpacksDepthWithTheHalvesOfEachTileSwapped) {
  for (const uint32_t scale : {1, 2}) {
    std::vector<uint32_t> packed(160 * scale);
    // A tile is 80 pixels wide at scale 1 and its two halves of 40 trade places: pixel 40 goes to
    // 0, 39 to 79, and 120, in the second tile, to 80. The 0xFF in the third value is stencil and
    // must not affect the depth.
    packed[40 * scale] = 0xF00000 << 8;
    packed[39 * scale] = 0xE00000 << 8;
    packed[120 * scale] = 0x080000 << 8 | 0xFF;
    const auto source = MakeTexture(Format::kRgba8Unorm, packed.size(), packed);
    const auto target = MakeTarget(Format::kD32Float, packed.size(), 1);

    BlitWhole(*source, Kind::kPackedToDepth, *target,
              {.float24_depth = true, .tile_scale = static_cast<float>(scale)});
    std::vector<float> expected(packed.size());
    expected[0] = 1;
    expected[79 * scale] = 0.5f;
    expected[80 * scale] = 0x1p-15f;
    EXPECT_EQ(Read<float>(*target), expected);

    // The same bits read as a plain fraction give slightly less than 1, so the float24 option
    // alone decides the meaning.
    BlitWhole(*source, Kind::kPackedToDepth, *target, {.tile_scale = static_cast<float>(scale)});
    EXPECT_FLOAT_EQ(Read<float>(*target)[0], 0xF00000 / 16777215.0f);
  }
}

TEST_F(BlitterTest, FillsOnlyWhatIsAskedAndCopiesDepth) {
  const auto color = MakeTarget(Format::kRgba8Unorm, 3, 1);
  blitter_.FillColor(context(), color->TargetView(), {1, 0, 1, 1}, {1, 0, 0, 1});
  EXPECT_THAT(Read<uint32_t>(*color), ElementsAre(0, 0xFF0000FF, 0));

  const auto depth = MakeTarget(Format::kD32FloatS8Uint, 3, 1);
  // The first fill writes depth only, the second stencil only and the third both. The values
  // passed for the part that is switched off, stencil 1 and depth 0.5, must not show up.
  blitter_.FillDepthStencil(context(), depth->TargetView(), {0, 0, 1, 1}, true, 0.25f, false, 1);
  blitter_.FillDepthStencil(context(), depth->TargetView(), {1, 0, 1, 1}, false, 0.5f, true, 2);
  blitter_.FillDepthStencil(context(), depth->TargetView(), {2, 0, 1, 1}, true, 0.75f, true, 3);
  EXPECT_THAT(context().ReadTexture(*depth, {}, gpu::Aspect::kStencil), ElementsAre(0, 2, 3));

  const auto copy = MakeTarget(Format::kD32Float, 6, 1);
  BlitWhole(*depth, Kind::kDepthToDepth, *copy);
  // The target has no stencil and the depth write is off, so this must leave the copied depth as
  // it is.
  blitter_.FillDepthStencil(context(), copy->TargetView(), Whole(*copy), false, 1, true, 1);
  EXPECT_THAT(Read<float>(*copy), ElementsAre(0.25f, 0.25f, 0, 0, 0.75f, 0.75f));
}

TEST_F(BlitterTest, DrawsNothingWithoutWhatItNeedsAndKeepsNoSource) {
  const test::CapturedLog log;
  const auto source = MakeTexture<uint8_t>(Format::kR8Unorm, 1, {7});
  const auto target = MakeTarget(Format::kR8Unorm, 1, 1);
  // No ramp here, no stencil view next, then a null source, a null target and a rectangle of zero
  // width. None of them may draw or log anything.
  BlitWhole(*source, Kind::kGamma, *target);
  BlitWhole(*source, Kind::kDepthStencilPacked, *target);
  blitter_.Blit(context(), nullptr, Kind::kColor, {}, target->TargetView(), Whole(*target), {});
  blitter_.Blit(context(), source->SampledView(), Kind::kColor, {}, nullptr, Whole(*target), {});
  blitter_.FillColor(context(), target->TargetView(), {0, 0, 0, 1}, {1, 1, 1, 1});
  // The missing pipeline is asked for twice and reported once.
  for (int i = 0; i < 2; ++i) BlitWhole(*source, Kind::kDepthToDepth, *target);
  EXPECT_THAT(Read<uint8_t>(*target), ElementsAre(0));
  EXPECT_THAT(log.Lines(),
              ElementsAre("[kestrane] blit: no pipeline for source 7 and target format 61"));

  BlitWhole(*source, Kind::kColor, *target);
  context().Flush();
  // Once the work is flushed, the test's own reference must be the only one left.
  EXPECT_EQ(source->ref_count(), 1);
}

}  // namespace
}  // namespace kestrane
