// The three scaling filters, from their step chains to the steepness of the edges they draw.
#include "kestrane/src/post/scaling.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "tests/kestrane/post/post_images.h"
#include "tests/support/gpu/drawing_test.h"
#include "tests/support/runtime/captured_log.h"

namespace {

using namespace kestrane;
using test::GreyImage;

TEST(ScalingStepsTest, EachStepEnlargesAtMostTwice) {
  struct Case {
    ScaleSize input, output;
    std::vector<ScaleSize> steps;
  };
  // The number of steps is the smallest that keeps each factor at 2 or below, and the steps share
  // the enlargement evenly. Three times takes two steps of about 1.732: 1280 becomes 2217, then
  // 3840. Six times takes three of about 1.817: 640, 1163, 2113, 3840. Exactly twice is still one
  // step. Equal sizes give no step, and neither does an output smaller in just one direction, as
  // 700 under 720.
  const Case cases[] = {
      {{1280, 720}, {3840, 2160}, {{2217, 1247}, {3840, 2160}}},
      {{1280, 720}, {2560, 1440}, {{2560, 1440}}},
      {{1280, 720}, {1920, 1080}, {{1920, 1080}}},
      {{640, 360}, {3840, 2160}, {{1163, 654}, {2113, 1189}, {3840, 2160}}},
      {{1280, 720}, {1280, 720}, {}},
      {{1280, 720}, {1920, 700}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScalingSteps(c.input, c.output), c.steps)
        << c.input.width << "x" << c.input.height << " into " << c.output.width << "x"
        << c.output.height;
  }
}

TEST(ScalingKernelTest, EveryPhaseKeepsBrightnessAndTheScalerInterpolates) {
  const Scaling::KernelTable scaler = Scaling::ScalerKernel();
  const Scaling::KernelTable blur = Scaling::BlurKernel();
  for (uint32_t phase = 0; phase < Scaling::kPhases; ++phase) {
    // Weights that did not add up to 1 would brighten or darken flat areas, and differently from
    // phase to phase, which would show as a pattern.
    EXPECT_NEAR(std::accumulate(scaler[phase].begin(), scaler[phase].end(), 0.0), 1, 1e-5);
    EXPECT_NEAR(std::accumulate(blur[phase].begin(), blur[phase].end(), 0.0), 1, 1e-5);
    // The scaler weighs entries 0 to 5 of a row; entry 6 has to stay 0 in all phases.
    EXPECT_EQ(scaler[phase][6], 0);
  }
  // Near a texel's centre the sinc gives almost all weight to that texel.
  EXPECT_GT(scaler[0][2], 0.95f);
  // By the last phase the sample point has nearly reached the next texel, so the weight has moved
  // from entry 2 to entry 3.
  EXPECT_GT(scaler[Scaling::kPhases - 1][3], 0.95f);
  // The blur spreads out even at a texel's centre, where the scaler keeps nearly everything on one
  // entry.
  EXPECT_LT(blur[0][2], 0.5f);
}

constexpr uint32_t kInput = 24;

// `dark` on the left, `light` on the right, with the edge between two texels.
GreyImage Edge(float dark, float light) {
  // Pixel centres lie at halves, so 11.5 is still dark and 12.5 already light: twelve columns on
  // each side.
  GreyImage edge =
      test::DrawShape(kInput, kInput, 1, [](double x, double) { return x > kInput / 2; });
  // DrawShape with one sample gives exactly 0 or 1, so the test against 0 tells the sides apart
  // whatever levels replace them.
  for (float& value : edge.values) value = value > 0 ? light : dark;
  return edge;
}

class ScalingTest : public test::DrawingTest {
 protected:
  Ref<gpu::Texture> Source(float dark = 0, float light = 1) {
    const std::vector<uint32_t> texels = test::ToRgba8(Edge(dark, light));
    const gpu::TextureData data = {texels.data()};
    return render_device().CreateTexture(
        {.format = gpu::Format::kRgba8Unorm, .width = kInput, .height = kInput}, {&data, 1});
  }

  std::unique_ptr<Scaling> Make(Scaling::Filter filter, double sharpness) {
    // A test may come here several times, and Bilinear does the same, so the blitter has to stand
    // repeated initialization.
    EXPECT_TRUE(blitter_.Initialize(render_device()));
    auto scaling = std::make_unique<Scaling>();
    EXPECT_TRUE(scaling->Initialize(render_device(), filter, sharpness, "under test"));
    return scaling;
  }

  // The picture enlarged into a target of `size` squared; null when Apply declined.
  std::optional<GreyImage> Scaled(Scaling& scaling, uint32_t size, float dark = 0,
                                  float light = 1) {
    const auto source = Source(dark, light);
    const auto target = MakeTarget(gpu::Format::kRgba8Unorm, size, size);
    const gpu::Rect rect = {0, 0, static_cast<int32_t>(size), static_cast<int32_t>(size)};
    // Nothing is read back after a refusal, since the target then holds no picture of this filter.
    if (!scaling.Apply(context(), blitter_, source->SampledView(), kInput, kInput,
                       target->TargetView(), rect)) {
      return std::nullopt;
    }
    return test::FromRgba8(Read<uint32_t>(*target), size);
  }

  // The yardstick for Steepness: the same edge enlarged by the blitter alone, in one go.
  GreyImage Bilinear(uint32_t size, float dark = 0, float light = 1) {
    EXPECT_TRUE(blitter_.Initialize(render_device()));
    const auto source = Source(dark, light);
    const auto target = MakeTarget(gpu::Format::kRgba8Unorm, size, size);
    blitter_.Blit(context(), source->SampledView(), Blitter::Kind::kScaled,
                  {0, 0, kInput, kInput}, target->TargetView(),
                  {0, 0, static_cast<int32_t>(size), static_cast<int32_t>(size)}, {});
    return test::FromRgba8(Read<uint32_t>(*target), size);
  }

  Blitter blitter_;
};

// The largest step between neighbours of the middle row.
float Steepness(const GreyImage& image) {
  float steepest = 0;
  const uint32_t y = image.height / 2;
  // Starts at 1 because each pixel is compared with its left neighbour.
  for (uint32_t x = 1; x < image.width; ++x) {
    steepest = std::max(steepest, std::abs(image.at(x, y) - image.at(x - 1, y)));
  }
  return steepest;
}

// CAS leaves hard edges as they come, and steepens the soft ones.
TEST_F(ScalingTest, EveryFilterDrawsSteeperEdgesThanBilinear) {
  struct Case {
    Scaling::Filter filter;
    double sharpness;
    float dark, light;
  };
  // Bilinear is tested with sharpness 1, which adds CAS, and on a soft edge from 0.4 to 0.6. The
  // other two take -1 and the full step from 0 to 1.
  const Case cases[] = {{Scaling::kFsr1, -1, 0, 1},
                        {Scaling::kNis, -1, 0, 1},
                        {Scaling::kBilinear, 1, 0.4f, 0.6f}};
  // Three times the size needs two steps, 24 to 42 to 72, which is why the log lines below speak
  // of two passes.
  constexpr uint32_t kOutput = kInput * 3;
  const test::CapturedLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(Scaling::FilterName(c.filter));
    const float bilinear = Steepness(Bilinear(kOutput, c.dark, c.light));
    const auto scaling = Make(c.filter, c.sharpness);
    const std::optional<GreyImage> scaled = Scaled(*scaling, kOutput, c.dark, c.light);
    ASSERT_TRUE(scaled);
    // Bilinear spreads the edge over steps of a third at this scale: about 0.33 for 0 to 1, so the
    // filter has to exceed 0.4. For 0.4 to 0.6 it is about 0.067 against 0.08.
    EXPECT_GT(Steepness(*scaled), bilinear * 1.2f);
    // The flat parts stay flat.
    EXPECT_NEAR(scaled->at(2, kOutput / 2), c.dark, 0.02f);
    // The edge falls at column 36, so columns 2 and 69 are far enough away to show the plain
    // levels, free of ringing.
    EXPECT_NEAR(scaled->at(kOutput - 3, kOutput / 2), c.light, 0.02f);
  }
  EXPECT_TRUE(log.Contains("scaling under test: 24x24 into 72x72 with AMD FSR 1: 2 EASU passes, "
                           "RCAS"))
      << log.Text();
  EXPECT_TRUE(log.Contains("with NVIDIA Image Scaling: 2 NVScaler passes")) << log.Text();
  EXPECT_TRUE(log.Contains("with bilinear: bilinear, then CAS")) << log.Text();
}

TEST_F(ScalingTest, SharpnessDecidesWhatEqualSizesGet) {
  struct Case {
    Scaling::Filter filter;
    double sharpness;
    bool applied;
  };
  // With equal sizes only sharpening is left to do. Sharpness 0 turns it off for all three
  // filters. A value of -1 leaves bilinear without it but still sharpens with FSR 1.
  const Case cases[] = {
      {Scaling::kBilinear, 0, false}, {Scaling::kBilinear, -1, false},
      {Scaling::kBilinear, 2, true},  {Scaling::kFsr1, 0, false},
      {Scaling::kFsr1, -1, true},     {Scaling::kNis, 0, false},
      {Scaling::kNis, 0.5, true},
  };
  const test::CapturedLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Scaling::FilterName(c.filter) << " at " << c.sharpness);
    Scaling scaling;
    EXPECT_TRUE(blitter_.Initialize(render_device()));
    EXPECT_TRUE(scaling.Initialize(render_device(), c.filter, c.sharpness, "equal"));
    // Scaled returns a picture only if Apply took the job, so a refusal shows as an empty
    // optional.
    EXPECT_EQ(Scaled(scaling, kInput).has_value(), c.applied);
  }
  // ScalingSteps is empty for equal sizes, hence no EASU pass ahead of RCAS.
  EXPECT_TRUE(log.Contains("with AMD FSR 1: 0 EASU passes, RCAS")) << log.Text();
  EXPECT_TRUE(log.Contains("with NVIDIA Image Scaling: NVSharpen")) << log.Text();
  EXPECT_TRUE(log.Contains("with bilinear: CAS")) << log.Text();
}

TEST_F(ScalingTest, OnlyCasTakesASmallerOutput) {
  for (const auto filter : {Scaling::kFsr1, Scaling::kNis, Scaling::kBilinear}) {
    // Sharpness 1 keeps CAS switched on; at 0 bilinear would have no pass to run either.
    const auto scaling = Make(filter, 1);
    // From 24 down to 12: the two enlarging filters must decline and leave the picture to the
    // caller.
    EXPECT_EQ(Scaled(*scaling, kInput / 2).has_value(), filter == Scaling::kBilinear);
  }
}

// A pass without a pipeline draws nothing, and must say so, so that the caller blits instead of
// showing a black picture.
TEST_F(ScalingTest, APassWithoutAPipelineLeavesTheJobToTheCaller) {
  // A depth format cannot be the colour target that the passes draw to, which is how the test gets
  // a pass without a pipeline.
  const auto depth = MakeTarget(gpu::Format::kD32Float, kInput * 2, kInput * 2);
  const auto source = Source();
  for (const auto filter : {Scaling::kFsr1, Scaling::kBilinear}) {
    const auto scaling = Make(filter, 1);
    EXPECT_FALSE(scaling->Apply(context(), blitter_, source->SampledView(), kInput, kInput,
                                depth->TargetView(), {0, 0, kInput * 2, kInput * 2}));
    // A declined Apply must not count as a run either.
    EXPECT_EQ(scaling->TakeRuns(), 0u);
  }
}

TEST(ScalingWordsTest, FilterWordsAreExact) {
  const test::CapturedLog log;
  EXPECT_EQ(Scaling::ParseFilter("fsr"), Scaling::kFsr1);
  EXPECT_EQ(Scaling::ParseFilter("nis"), Scaling::kNis);
  EXPECT_EQ(Scaling::ParseFilter("bilinear"), Scaling::kBilinear);
  EXPECT_FALSE(log.Contains("unknown"));
  // Capitals do not match, and the fallback is bilinear, not the filter that was probably meant.
  EXPECT_EQ(Scaling::ParseFilter("FSR"), Scaling::kBilinear);
  EXPECT_TRUE(log.Contains("[kestrane] scaling \"FSR\" unknown: bilinear"));
}

}  // namespace
