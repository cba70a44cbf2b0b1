// Frame generation's frames, against the double of the library and a real device: when a
// generated frame is shown, and what starts a new history.
#include "kestrane/src/framegen/frame_generation.h"

#include <gmock/gmock.h>

#include "tests/kestrane/vendor_upscalers/fidelityfx_fixture.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using gpu::Format;

int64_t now_ns = 0;
int64_t TestClock() {
  return now_ns;
}

class FrameGenerationTest : public test::FidelityFxTest {
 protected:
  void SetUp() override {
    FidelityFxTest::SetUp();
    now_ns = 1'000'000'000;
    ASSERT_TRUE(generation_.Load(render_device()));
  }

  // One game frame of a view of `view` texels into a picture of `picture`: prepare, generate,
  // present; whether the generated frame is shown.
  bool Frame(uint32_t view, uint32_t picture, bool reset = false) {
    now_ns += 25'000'000;
    const auto depth = MakeTarget(Format::kR32Float, view, view);
    const auto motion = MakeTarget(Format::kRg16Float, view, view);
    generation_.Prepare(context(), {.depth = depth.get(), .motion = motion.get(), .reset = reset},
                        picture, picture);
    return Generate(picture);
  }

  // Without a prepare pass: the upscaler gave no view.
  bool Generate(uint32_t picture) {
    const auto image = MakeTarget(Format::kRgba8Unorm, picture, picture);
    const auto side = static_cast<int32_t>(picture);
    const bool shown = generation_.Generate(context(), image.get(), nullptr, {0, 0, side, side});
    generation_.Presented();
    return shown;
  }

  FrameGeneration generation_{TestClock};
};

TEST_F(FrameGenerationTest, TheFirstFrameOfAHistoryIsNotShownAndTheNextOnesAre) {
  EXPECT_FALSE(Frame(4, 8));
  EXPECT_FLOAT_EQ(state_->frame_generation_prepare.frame_time_delta, 16.7f);
  EXPECT_TRUE(state_->frame_generation_dispatch.reset);
  EXPECT_EQ(state_->frame_generation_create.display_size.width, 8u);
  EXPECT_EQ(state_->frame_generation_create.max_render_size.height, 4u);

  EXPECT_TRUE(Frame(4, 8));
  EXPECT_FALSE(state_->frame_generation_dispatch.reset);
  EXPECT_FLOAT_EQ(state_->frame_generation_prepare.frame_time_delta, 25);
  EXPECT_TRUE(Frame(4, 8));
  EXPECT_EQ(state_->frame_generation_dispatch.frame_id, 3u);
  EXPECT_EQ(generation_.frame_id(), 4u);
  // The double's generated frame is the picture it was given.
  ASSERT_NE(generation_.generated_view(), nullptr);
  EXPECT_EQ(generation_.generated_view()->width(), 8u);

  // The game starts its view anew.
  EXPECT_FALSE(Frame(4, 8, /*reset=*/true));
  EXPECT_TRUE(Frame(4, 8));
  EXPECT_EQ(std::ranges::count(state_->calls, "create 0x20001"), 1);
  const FrameGeneration::Statistics counts = generation_.TakeStatistics();
  EXPECT_EQ(counts.generated, 3u);
  EXPECT_EQ(counts.skipped, 2u);
}

TEST_F(FrameGenerationTest, ANewSizeMakesTheContextAgainAndStartsAHistory) {
  ASSERT_FALSE(Frame(4, 8));
  ASSERT_TRUE(Frame(4, 8));
  for (const auto& [view, picture] : {std::pair{4u, 16u}, {6u, 16u}}) {
    EXPECT_FALSE(Frame(view, picture)) << view << " " << picture;
    EXPECT_EQ(state_->frame_generation_create.display_size.width, picture);
    EXPECT_EQ(state_->frame_generation_create.max_render_size.width, view);
    EXPECT_TRUE(Frame(view, picture));
  }
  EXPECT_EQ(std::ranges::count(state_->calls, "destroy"), 2);

  // A picture that is not of the context's size is not generated from.
  state_->calls.clear();
  const auto depth = MakeTarget(Format::kR32Float, 6, 6);
  const auto motion = MakeTarget(Format::kRg16Float, 6, 6);
  generation_.Prepare(context(), {.depth = depth.get(), .motion = motion.get()}, 16, 16);
  EXPECT_FALSE(Generate(12));
  EXPECT_THAT(state_->calls, testing::ElementsAre("dispatch 0x20004"));
}

TEST_F(FrameGenerationTest, AFrameWithoutAViewIsShownAloneAndTheNextStartsAgain) {
  ASSERT_FALSE(Frame(4, 8));
  ASSERT_TRUE(Frame(4, 8));
  state_->calls.clear();
  EXPECT_FALSE(Generate(8));
  EXPECT_TRUE(state_->calls.empty());
  EXPECT_EQ(generation_.frame_id(), 4u);  // Still advanced.

  EXPECT_FALSE(Frame(4, 8));
  EXPECT_TRUE(state_->frame_generation_dispatch.reset);
  EXPECT_TRUE(Frame(4, 8));
}

TEST_F(FrameGenerationTest, AFailedGenerationMakesTheNextOneStartAgain) {
  ASSERT_FALSE(Frame(4, 8));
  ASSERT_TRUE(Frame(4, 8));
  const test::CapturedLog log;
  state_->generate_result = 5;
  EXPECT_FALSE(Frame(4, 8));
  EXPECT_FALSE(Frame(4, 8));
  EXPECT_EQ(log.Count("[kestrane] frame generation: the dispatch failed (FidelityFX error 5)"), 1);
  state_->generate_result = ffx::kOk;

  EXPECT_FALSE(Frame(4, 8));  // Its prepare pass did not reset.
  EXPECT_TRUE(state_->frame_generation_dispatch.reset);
  EXPECT_TRUE(Frame(4, 8));

  // A failed prepare pass leaves its frame unprepared.
  state_->prepare_result = 2;
  EXPECT_FALSE(Frame(4, 8));
  EXPECT_FALSE(generation_.prepared());
  state_->prepare_result = ffx::kOk;
  EXPECT_FALSE(Frame(4, 8));
  EXPECT_TRUE(Frame(4, 8));
}

TEST_F(FrameGenerationTest, WithoutTheLibraryNothingIsPreparedOrGenerated) {
  FrameGeneration unloaded;
  const auto depth = MakeTarget(Format::kR32Float, 4, 4);
  const auto motion = MakeTarget(Format::kRg16Float, 4, 4);
  unloaded.Prepare(context(), {.depth = depth.get(), .motion = motion.get()}, 8, 8);
  EXPECT_FALSE(unloaded.prepared());
  const auto image = MakeTarget(Format::kRgba8Unorm, 8, 8);
  EXPECT_FALSE(unloaded.Generate(context(), image.get(), nullptr, {0, 0, 8, 8}));
  EXPECT_TRUE(state_->calls.empty());
}

}  // namespace
}  // namespace kestrane
