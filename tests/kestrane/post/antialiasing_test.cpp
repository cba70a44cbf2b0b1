// SMAA and FXAA on pictures with hard edges, read back from the GPU.
#include "kestrane/src/post/antialiasing.h"

#include <gtest/gtest.h>

#include "tests/kestrane/post/post_images.h"
#include "tests/support/gpu/drawing_test.h"
#include "tests/support/runtime/captured_log.h"

namespace {

using namespace kestrane;
using test::GreyImage;

constexpr uint32_t kSize = 64;

// A disc, whose edge takes every slope.
bool Shape(double x, double y) {
  constexpr double kCentre = 32, kRadius = 22;
  // The radius of 22 about (32, 32) leaves ten pixels free to the borders of a 64 x 64 picture.
  // The 32 x 24 picture further down shows just the upper left part of the disc.
  return (x - kCentre) * (x - kCentre) + (y - kCentre) * (y - kCentre) < kRadius * kRadius;
}

class AntialiasingTest : public test::DrawingTest {
 protected:
  Ref<gpu::Texture> Upload(const GreyImage& image) {
    const std::vector<uint32_t> texels = test::ToRgba8(image);
    const gpu::TextureData data = {texels.data()};
    // Both usages are needed because Apply gets this one texture as its source and, through its
    // target view, as its destination.
    return render_device().CreateTexture(
        {.format = gpu::Format::kRgba8Unorm,
         .width = image.width,
         .height = image.height,
         .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget},
        {&data, 1});
  }

  // Filters in place with a fresh object, so the run count starts from nothing: kOff must report 0
  // runs and a real filter 1.
  GreyImage Antialiased(Antialiasing::Mode mode, const GreyImage& image) {
    Antialiasing aa;
    EXPECT_TRUE(aa.Initialize(render_device(), mode));
    const auto texture = Upload(image);
    aa.Apply(context(), texture.get(), texture->TargetView());
    EXPECT_EQ(aa.TakeRuns(), mode == Antialiasing::kOff ? 0u : 1u);
    return test::FromRgba8(Read<uint32_t>(*texture), image.width);
  }
};

TEST_F(AntialiasingTest, ModeWordsAreExactAndUnknownOnesGiveSmaa) {
  const test::CapturedLog log;
  EXPECT_EQ(Antialiasing::ParseMode("off"), Antialiasing::kOff);
  EXPECT_EQ(Antialiasing::ParseMode("fxaa"), Antialiasing::kFxaa);
  EXPECT_EQ(Antialiasing::ParseMode("smaa"), Antialiasing::kSmaa);
  // Has to come before the next parse, which puts "unknown" into the same log.
  EXPECT_FALSE(log.Contains("unknown"));
  EXPECT_EQ(Antialiasing::ParseMode("FXAA"), Antialiasing::kSmaa);
  EXPECT_TRUE(log.Contains("[kestrane] antialiasing \"FXAA\" unknown: SMAA")) << log.Text();
}

// Nearer to the picture drawn at four times the resolution and reduced than the aliased one is.
TEST_F(AntialiasingTest, BothModesSmoothEdgesTowardsTheSupersampledPicture) {
  const GreyImage aliased = test::DrawShape(kSize, kSize, 1, Shape);
  const GreyImage reference = test::DrawShape(kSize, kSize, 4, Shape);
  // The error of the untouched picture sets the bar: a filter must bring it down by more than a
  // tenth.
  const double off = test::RootMeanSquare(aliased, reference);

  const GreyImage unchanged = Antialiased(Antialiasing::kOff, aliased);
  // One sample per pixel gives only levels 0 and 1, so a level in between would mean that kOff had
  // changed something.
  EXPECT_EQ(test::Intermediates(unchanged), 0);
  for (const auto mode : {Antialiasing::kSmaa, Antialiasing::kFxaa}) {
    SCOPED_TRACE(Antialiasing::ModeName(mode));
    const GreyImage smoothed = Antialiased(mode, aliased);
    EXPECT_GT(test::Intermediates(smoothed), 40);
    EXPECT_LT(test::RootMeanSquare(smoothed, reference), off * 0.9);
  }
}

TEST_F(AntialiasingTest, FlatPicturesAreLeftAlone) {
  // The shape holds nowhere, so the picture is all 0. That level survives the 8-bit round trip
  // exactly, which allows comparing the error with 0.
  const GreyImage grey = test::DrawShape(kSize, kSize, 4, [](double, double) { return false; });
  for (const auto mode : {Antialiasing::kSmaa, Antialiasing::kFxaa}) {
    EXPECT_EQ(test::RootMeanSquare(Antialiased(mode, grey), grey), 0);
  }
}

// New sizes get new working textures; a second format gets a pass of its own.
TEST_F(AntialiasingTest, SizesAndFormatsChangeBetweenImages) {
  Antialiasing aa;
  ASSERT_TRUE(aa.Initialize(render_device(), Antialiasing::kSmaa));
  const GreyImage small = test::DrawShape(32, 24, 1, Shape);
  const GreyImage large = test::DrawShape(kSize, kSize, 1, Shape);
  // Large comes first, so the second image needs smaller working textures than the object already
  // has.
  for (const GreyImage* image : {&large, &small}) {
    const auto texture = Upload(*image);
    aa.Apply(context(), texture.get(), texture->TargetView());
    EXPECT_GT(test::Intermediates(test::FromRgba8(Read<uint32_t>(*texture), image->width)), 10);
  }
  const auto half_float = MakeTarget(gpu::Format::kRgba16Float, kSize, kSize);
  // The uploaded texture is a temporary that lives until the end of this statement, long enough
  // for Apply.
  aa.Apply(context(), Upload(large).get(), half_float->TargetView());
  EXPECT_EQ(aa.TakeRuns(), 3u);
  // The last pixel lies outside the disc and is black, so its opaque alpha is what makes the texel
  // nonzero.
  EXPECT_NE(Read<uint64_t>(*half_float)[kSize * kSize - 1], 0u);
}

}  // namespace
