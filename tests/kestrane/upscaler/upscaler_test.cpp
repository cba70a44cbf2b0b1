// The upscaler against the doubles of the FidelityFX library and of a DLSS provider, on a real
// device.
#include "kestrane/src/upscaler/upscaler.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "tests/doubles/dlss/dlss_double.h"
#include "tests/kestrane/vendor_upscalers/fidelityfx_fixture.h"
#include "tests/support/gpu/half_float.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using test::FromHalf;

using gpu::Format;
using Matrix = std::array<float, 16>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Moves clip space by `x` to the right, for row vectors.
Matrix MovedRight(float x) {
  Matrix m = kIdentity;
  // The fourth row is added for w = 1, so x becomes x + m[12].
  m[12] = x;
  return m;
}

// A perspective projection for row vectors, depth 0 at `near_plane` and 1 at `far_plane`.
Matrix Perspective(float y_scale, float near_plane, float far_plane) {
  // Depth is (z * range - near * range) / z, since the 1 in the third row copies z into w. At z =
  // near that is 0, and at z = far it is (far - near) / far * range = 1.
  const float range = far_plane / (far_plane - near_plane);
  return {y_scale, 0, 0, 0, 0, y_scale, 0, 0, 0, 0, range, 1, 0, 0, -near_plane * range, 0};
}

TEST(UpscalerModesTest, EachKindAndQualityHasItsName) {
  EXPECT_EQ(Upscaler::ModeName(Upscaler::kFsr, 1), "FSR 3.1 Quality");
  EXPECT_EQ(Upscaler::ModeName(Upscaler::kFsr, 0), "FSR 3.1 Native AA");
  EXPECT_EQ(Upscaler::ModeName(Upscaler::kDlss, 0), "DLAA");
  EXPECT_EQ(Upscaler::ModeName(Upscaler::kDlss, 4), "DLSS Ultra Performance");
  // A quality past the last one leaves just the name of the kind, and an unknown kind is named as
  // DLSS.
  EXPECT_EQ(Upscaler::ModeName(Upscaler::kFsr, 5), "FSR 3.1");
  EXPECT_EQ(Upscaler::ModeName(7, 5), "DLSS");
}

TEST(UpscalerModesTest, TheDlssModelNamesAPresetOrWarns) {
  const struct {
    std::string_view text;
    uint8_t preset;
    std::string_view model;
    bool warns;
  } cases[] = {{"CNN", 6, "CNN", false},         {"cnn", 6, "CNN", false},
               {" cnn", 0, "Transformer", true}, {"k", 11, "", false},
               {"", 0, "Transformer", false},    {"Transformer", 0, "Transformer", false},
               {"zz", 0, "Transformer", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const test::CapturedLog log;
    Upscaler upscaler;
    upscaler.SetDlssModel(c.text, false);
    EXPECT_EQ(upscaler.dlss_render_preset(), c.preset);
    EXPECT_EQ(upscaler.dlss_model(), c.model);
    EXPECT_EQ(log.Contains(fmt::format("kestrane_dlss_model \"{}\" is not one", c.text)), c.warns);
  }
}

TEST(UpscalerModesTest, ThePlanesAndFieldOfViewComeBackFromAPerspective) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    // Reversed depth swaps the planes in the matrix: depth is 1 at 0.1 and 0 at 1000. The planes
    // must still come back as near 0.1 and far 1000.
    const Matrix m = reversed ? Perspective(1, 1000, 0.1f) : Perspective(1, 0.1f, 1000);
    float near_plane = 0, far_plane = 0, fov = 0;
    ASSERT_TRUE(ProjectionNearFarFov(m, near_plane, far_plane, fov));
    EXPECT_NEAR(near_plane, 0.1f, 1e-4);
    EXPECT_NEAR(far_plane, 1000, 0.5);
    // The angle is 2 * atan(1 / y_scale), which for a scale of 1 is a right angle.
    EXPECT_NEAR(fov, std::numbers::pi / 2, 1e-5);
  }
  // Neither matrix is a perspective, and a refusal must leave the three outputs as they were.
  float near_plane = 0.1f, far_plane = 1000, fov = 1;
  EXPECT_FALSE(ProjectionNearFarFov(Matrix{}, near_plane, far_plane, fov));
  EXPECT_FALSE(ProjectionNearFarFov(kIdentity, near_plane, far_plane, fov));
  EXPECT_EQ(near_plane, 0.1f);
  EXPECT_EQ(far_plane, 1000);
  EXPECT_EQ(fov, 1);
}

// Drives an Upscaler with targets of a chosen size. MakeFrame has to run before Apply, and its
// sizes have to match those the upscaler settled on in Initialize.
class UpscalerTest : public test::FidelityFxTest {
 protected:
  void MakeFrame(Format color_format, uint32_t render_width, uint32_t render_height,
                 uint32_t display_width, uint32_t display_height) {
    color_ = MakeTarget(color_format, render_width, render_height);
    depth_ = MakeTarget(Format::kD32Float, render_width, render_height);
    output_ = MakeOutput(Format::kRgba8Unorm, display_width, display_height);
  }

  bool Apply(Upscaler& upscaler, const Matrix& view_projection = kIdentity,
             const Upscaler::MotionDraws& draws = {}) {
    return upscaler.Apply(context(), color_.get(), depth_.get(), depth_->SampledView(),
                          output_.get(), view_projection, 0, 1, draws, nullptr);
  }

  // Shared with the doubles that dlss_ makes, so a test can read what a provider was asked to do,
  // and make it fail, while the upscaler owns the provider. It is declared before dlss_, whose
  // initializer copies the pointer.
  std::shared_ptr<test::DlssDouble::Log> dlss_log_ = std::make_shared<test::DlssDouble::Log>();
  Upscaler::ProviderFactory dlss_ = [log = dlss_log_](gpu::Device&, bool) {
    return std::make_unique<test::DlssDouble>(log);
  };
  Ref<gpu::Texture> color_, depth_, output_;
};

TEST_F(UpscalerTest, FsrQualityRendersAtTwoThirdsAndHandsTheLibraryItsInputs) {
  const test::CapturedLog log;
  Upscaler upscaler;
  ASSERT_TRUE(upscaler.Initialize(render_device(), 1920, 1080, 1, Upscaler::kFsr));
  // The sizes are the output divided by 1.5, 1.7, 2 and 3, rounded down: 1920 / 1.7 = 1129.4 and
  // 1080 / 1.7 = 635.3.
  EXPECT_TRUE(log.Contains("[kestrane] FSR 3.1 available; for a 1920x1080 output: native AA "
                           "1920x1080, quality 1280x720, balanced 1129x635, performance 960x540, "
                           "ultra performance 640x360"))
      << log.Text();
  EXPECT_EQ(upscaler.render_width(), 1280u);
  EXPECT_EQ(upscaler.render_height(), 720u);
  // Eight phases times the square of the ratio: 8 * 1.5 * 1.5 = 18.
  EXPECT_EQ(upscaler.phase_count(), 18u);
  // The second point of the Halton sequence with bases 2 and 3, less a half: 1/4 - 1/2 = -0.25 and
  // 2/3 - 1/2 = 0.1667.
  EXPECT_FLOAT_EQ(upscaler.jitter()[0], -0.25f);
  EXPECT_NEAR(upscaler.jitter()[1], 0.1667f, 1e-4);

  MakeFrame(Format::kRgba8Unorm, 1280, 720, 1920, 1080);
  ASSERT_TRUE(Apply(upscaler));
  EXPECT_EQ(state_->upscale_create.flags, 0x100u);
  const ffx::UpscaleDispatchDesc& dispatch = state_->upscale_dispatch;
  // The first apply has no earlier frame to build on.
  EXPECT_TRUE(dispatch.reset);
  EXPECT_EQ(dispatch.render_size.width, 1280u);
  EXPECT_EQ(dispatch.upscale_size.height, 1080u);
  EXPECT_FLOAT_EQ(dispatch.jitter_offset.x, -0.25f);
  EXPECT_TRUE(log.Contains("[kestrane] FSR 3.1 Quality: 1280x720 to 1920x1080, color "));

  // History holds only across exactly one jitter step.
  const struct {
    int advances;
    bool reset;
  } frames[] = {{1, false}, {0, true}, {1, false}, {2, true}, {1, false}};
  // Applying twice on one jitter step or skipping a step both break the history, and the next
  // single step picks it up again.
  for (const auto& frame : frames) {
    for (int i = 0; i < frame.advances; ++i) upscaler.AdvanceJitter();
    ASSERT_TRUE(Apply(upscaler, Perspective(1, 0.1f, 1000)));
    EXPECT_EQ(state_->upscale_dispatch.reset, frame.reset) << frame.advances;
  }
  EXPECT_NEAR(state_->upscale_dispatch.camera_near, 0.1f, 1e-4);
  upscaler.RequestReset();
  // Exactly one step, so the reset can only come from the request and not from a gap.
  upscaler.AdvanceJitter();
  ASSERT_TRUE(Apply(upscaler));
  EXPECT_TRUE(state_->upscale_dispatch.reset);
  const Upscaler::Statistics statistics = upscaler.TakeStatistics();
  // One apply at the start, five in the loop and one at the end. The resets are the first frame,
  // the steps of 0 and 2, and the request.
  EXPECT_EQ(statistics.applied, 7u);
  EXPECT_EQ(statistics.history_resets, 4u);
  EXPECT_EQ(statistics.reset_requests, 1u);
}

TEST_F(UpscalerTest, TheMotionIsTheCameraMoveInPixelsTowardsTheLastFrame) {
  Upscaler upscaler;
  upscaler.SetFrameGenerationDepth(true);
  ASSERT_TRUE(upscaler.Initialize(render_device(), 1280, 720, 0, Upscaler::kFsr));
  MakeFrame(Format::kRgba8Unorm, 1280, 720, 1280, 720);
  // Gives the next apply a view projection to compare with; the first frame has none before it.
  ASSERT_TRUE(Apply(upscaler));
  upscaler.AdvanceJitter();
  // Ten pixels to the right in a 1280-wide view.
  bool drew = false;
  // Clip space is 2 wide over 1280 pixels, so 10 / 640 is 10 pixels. With no perspective the shift
  // is the same at any depth, so the contents of the depth target do not matter.
  ASSERT_TRUE(Apply(upscaler, MovedRight(10.0f / 640), [&](gpu::TextureView& view) {
    drew = view.texture().width() == 1280;
  }));
  EXPECT_TRUE(drew);
  const Upscaler::FrameGenerationInputs* inputs = upscaler.frame_generation_inputs();
  ASSERT_NE(inputs, nullptr);
  EXPECT_FALSE(inputs->reset);
  // Two half floats for each pixel, x then y. The samples are the first pixel, the middle one and
  // the last. The picture moved right, so the way back to the last frame is -10.
  const std::vector<uint16_t> motion = Read<uint16_t>(*inputs->motion);
  for (const size_t pixel : {size_t{0}, size_t{640 + 360 * 1280}, motion.size() / 2 - 1}) {
    EXPECT_NEAR(FromHalf(motion[2 * pixel]), -10, 0.05) << pixel;
    EXPECT_NEAR(FromHalf(motion[2 * pixel + 1]), 0, 0.05) << pixel;
  }
}

// Setting the result back to kOk does not revive the upscaler: the second apply fails as well, and
// the message is not repeated.
TEST_F(UpscalerTest, AFailingFsrDispatchFailsForGood) {
  Upscaler upscaler;
  ASSERT_TRUE(upscaler.Initialize(render_device(), 1920, 1080, 1, Upscaler::kFsr));
  MakeFrame(Format::kRgba8Unorm, 1280, 720, 1920, 1080);
  state_->dispatch_result = 7;
  const test::CapturedLog log;
  EXPECT_FALSE(Apply(upscaler));
  state_->dispatch_result = ffx::kOk;
  upscaler.AdvanceJitter();
  EXPECT_FALSE(Apply(upscaler));
  EXPECT_EQ(log.Count("FSR 3.1 Quality: the upscale failed; the scene is not antialiased"), 1)
      << log.Text();
}

TEST_F(UpscalerTest, DlssTakesTheProvidersSizeAndFallsBackToDlaa) {
  const test::CapturedLog log;
  Upscaler upscaler(dlss_);
  ASSERT_TRUE(upscaler.Initialize(render_device(), 1920, 1080, 1, Upscaler::kDlss));
  EXPECT_EQ(upscaler.render_width(), 1280u);
  // The same 1280x720 input has 18 phases under FSR, so the count depends on the kind of upscaler
  // too.
  EXPECT_EQ(upscaler.phase_count(), 64u);
  EXPECT_TRUE(log.Contains("[kestrane] DLSS available (DLSS, native resolution (DLAA)); for a "
                           "1920x1080 output: quality 1280x720, balanced 1129x635, performance "
                           "960x540, ultra performance 640x360"))
      << log.Text();

  Upscaler unsized([log = dlss_log_](gpu::Device&, bool) {
    auto provider = std::make_unique<test::DlssDouble>(log);
    // Quality 3 is Performance. With a ratio of 0 the provider offers no input size for it, so the
    // upscaler drops to quality 0 at the full 1920 and Initialize still succeeds.
    provider->ratios[3] = 0;
    return provider;
  });
  ASSERT_TRUE(unsized.Initialize(render_device(), 1920, 1080, 3, Upscaler::kDlss));
  EXPECT_EQ(unsized.quality(), 0u);
  EXPECT_EQ(unsized.render_width(), 1920u);
  EXPECT_TRUE(log.Contains("[kestrane] DLSS: no input resolution for DLSS Performance; DLAA instead"));

  Upscaler without([](gpu::Device& device, bool log) { return dlss::CreateDlssProvider(device, log); });
  // Unlike a missing size, a missing provider makes Initialize fail.
  EXPECT_FALSE(without.Initialize(render_device(), 1920, 1080, 0, Upscaler::kDlss));
  EXPECT_TRUE(log.Contains("[kestrane] DLSS: not available on this GPU or driver (0 other upscalers)"));
}

TEST_F(UpscalerTest, DlssEvaluatesEachFrameAndAFailedEvaluationIsNotShown) {
  Upscaler upscaler(dlss_);
  upscaler.SetDlssModel("k", false);
  ASSERT_TRUE(upscaler.Initialize(render_device(), 1920, 1080, 1, Upscaler::kDlss));
  MakeFrame(Format::kRgba8Unorm, 1280, 720, 1920, 1080);
  ASSERT_TRUE(Apply(upscaler));
  ASSERT_EQ(dlss_log_->created.size(), 1u);
  // The preset 11 comes from the "k" given to SetDlssModel, which was called before Initialize.
  EXPECT_EQ(dlss_log_->created[0].render_preset, 11);
  EXPECT_EQ(dlss_log_->created[0].optimization, 1);
  ASSERT_EQ(dlss_log_->evaluations.size(), 1u);
  EXPECT_TRUE(dlss_log_->evaluations[0].reset);

  const test::CapturedLog log;
  dlss_log_->fail_evaluations = true;
  upscaler.AdvanceJitter();
  EXPECT_FALSE(Apply(upscaler));
  EXPECT_FALSE(Apply(upscaler));
  // One good evaluation and one failed one. The last apply returns false without asking the
  // provider again.
  EXPECT_EQ(dlss_log_->evaluations.size(), 2u);
  EXPECT_EQ(log.Count("DLSS Quality: the upscale failed; the scene is not antialiased"), 1);
}

// In late mode an apply shows the image evaluated before and leaves its own evaluation pending for
// EvaluateLate. This holds only while frames follow each other by one jitter step.
TEST_F(UpscalerTest, LateDlssShowsTheFrameBeforeAndEvaluatesAtOnceAfterAGap) {
  Upscaler upscaler(dlss_);
  upscaler.SetLate(true);
  ASSERT_TRUE(upscaler.Initialize(render_device(), 1920, 1080, 1, Upscaler::kDlss));
  MakeFrame(Format::kRgba8Unorm, 1280, 720, 1920, 1080);
  ASSERT_TRUE(Apply(upscaler));
  EXPECT_EQ(dlss_log_->evaluations.size(), 1u);  // No image yet: at once.
  upscaler.AdvanceJitter();
  ASSERT_TRUE(Apply(upscaler));
  // Still 1: this apply succeeded with the earlier image.
  EXPECT_EQ(dlss_log_->evaluations.size(), 1u);
  EXPECT_TRUE(upscaler.EvaluateLate(context()));
  // The call above took the pending evaluation, so there is nothing left to run.
  EXPECT_FALSE(upscaler.EvaluateLate(context()));
  EXPECT_EQ(dlss_log_->evaluations.size(), 2u);
  upscaler.AdvanceJitter();
  upscaler.AdvanceJitter();
  // Two steps make a gap, so the earlier image no longer fits and this frame is evaluated within
  // the apply.
  ASSERT_TRUE(Apply(upscaler));
  EXPECT_EQ(dlss_log_->evaluations.size(), 3u);
  const Upscaler::Statistics statistics = upscaler.TakeStatistics();
  EXPECT_EQ(statistics.late, 1u);
  EXPECT_EQ(statistics.late_gaps, 1u);
}

TEST_F(UpscalerTest, AFailedLateDlssEvaluationIsNotShown) {
  MakeFrame(Format::kRgba8Unorm, 1280, 720, 1920, 1080);
  // Failing at the next frame's start, or in the apply that finds it still pending.
  for (const bool at_frame_start : {true, false}) {
    // A new upscaler for each round, because a failure lasts for the life of the one it happened
    // in.
    Upscaler upscaler(dlss_);
    upscaler.SetLate(true);
    ASSERT_TRUE(upscaler.Initialize(render_device(), 1920, 1080, 1, Upscaler::kDlss));
    // The log is shared by both rounds, and the first one leaves this switched on.
    dlss_log_->fail_evaluations = false;
    ASSERT_TRUE(Apply(upscaler));
    upscaler.AdvanceJitter();
    ASSERT_TRUE(Apply(upscaler));  // Deferred.

    const test::CapturedLog log;
    dlss_log_->fail_evaluations = true;
    if (at_frame_start) {
      // True says that a pending evaluation was run, not that it worked. The failure shows in the
      // next apply.
      EXPECT_TRUE(upscaler.EvaluateLate(context()));
    }
    upscaler.AdvanceJitter();
    EXPECT_FALSE(Apply(upscaler)) << at_frame_start;
    upscaler.AdvanceJitter();
    EXPECT_FALSE(Apply(upscaler)) << at_frame_start;
    // The failure is reported once, though two applies return false.
    EXPECT_EQ(log.Count("DLSS Quality: the upscale failed; the scene is not antialiased"), 1)
        << at_frame_start << log.Text();
  }
}

}  // namespace
}  // namespace kestrane
