// What happens around a frame: occlusion queries, display gamma, the timers and the report.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "tests/support/renderer/rendered_game.h"
#include "tests/support/wait.h"

namespace test {
namespace {

using namespace kestrane;
using namespace kestrane::renderer;

// Small, so that many frames are quick, and off screen, so that no draw is skipped.
class SmallScene {
 public:
  // Leaves its own target bound for all later frames, as DrawFrame does not bind one. The game is
  // held by reference and has to outlive the scene.
  explicit SmallScene(RenderedGame& game)
      : game_(game), texture_(game.device.CreateTexture({32, 32})) {
    game.device.SetTargets(game.device.CreateRenderTarget({32, 32}));
  }

  // Adds exactly two clears, one resolve, the given number of draw calls and one present, which
  // are the figures the report is checked against.
  void DrawFrame(int draws) {
    game_.device.Clear(ToColor(kBlue));
    game_.device.Clear(ToColor(kGreen));
    for (int draw = 0; draw < draws; ++draw) game_.DrawQuad(-1, 1, 0, 0, kRed);
    game_.device.Resolve(texture_);
    game_.device.Present({});
  }

 private:
  RenderedGame& game_;
  d3d::Texture texture_;
};

// A scale of 2 makes four host samples of each game pixel, but the game must get the count at its
// own resolution, so both settings expect the same 10000.
TEST(OcclusionQuery, AnswersInTheGamesOwnSamples) {
  for (const RenderedGame::Flags& flags : std::vector<RenderedGame::Flags>{
           {{"kestrane_resolution_scale", "1"}},
           {{"kestrane_resolution_scale", "2"}, {"kestrane_record_thread", "true"}}}) {
    RenderedGame game(flags);
    const d3d::Query query = game.device.CreateQuery();
    game.device.Set(d3d::kDepthTest);
    const auto samples_at_depth = [&](float z) {
      game.device.Clear({}, d3d::kClearAll, /*depth=*/0.5f);
      game.device.BeginQuery(query);
      // Clip space is 640 pixels to each side of the centre and 360 above and below it, so this
      // quad covers 100 * 100 game pixels. Only its depth against the cleared 0.5 decides whether
      // they count.
      game.DrawQuad(0, 100 / 360.0f, 100 / 640.0f, 0, kRed, z);
      game.device.EndQuery(query);
      game.device.Present({});
      game.device.Finish();
      return game.device.SamplesPassed(query);
    };
    // A query does not wait for the GPU: asked right after its first frame it has no result yet
    // and answers 0.
    EXPECT_EQ(samples_at_depth(0.25f), 0u) << "before any result";
    // Each try draws another frame, which gives earlier results time to arrive.
    EXPECT_TRUE(Eventually([&] { return samples_at_depth(0.25f) == 10000u; }));
    // The answer has to fall from 10000 back to 0, so a query that went on giving its old result
    // would fail here.
    EXPECT_TRUE(Eventually([&] { return samples_at_depth(0.75f) == 0u; }));
  }
}

TEST(OcclusionQuery, AFramesQueriesAreBounded) {
  RenderedGame game;
  Core& core = game.core();
  gpu::Context& context = core.device->context();
  // Counts towards the frame's budget although it yields no result. With it, the loop below asks
  // for 2049 queries, one too many, and the query for address 2048 is the one refused.
  core.queries.Begin(context, 1);  // Never ended.
  for (uint32_t address = 1; address <= 2048; ++address) {
    core.queries.Begin(context, 1);
    core.queries.End(context, address);
  }
  // All results are ready before they are collected, so the number collected shows the limit of
  // the collection and not how fast the GPU was.
  context.WaitIdle();
  core.queries.Collect();
  // After the collection there is room again: this query is accepted, which makes 2048 + 1 = 2049
  // begun and still only one over budget.
  core.queries.Begin(context, 1);
  core.queries.End(context, 1);

  const OcclusionQueries::Stats stats = core.queries.TakeStats();
  EXPECT_EQ(stats.begun, 2049u);
  EXPECT_EQ(stats.over_budget, 1u);
  EXPECT_EQ(stats.collected, 1024u);
  // Addresses 1 to 2047 got a query and 1024 results are kept, the newest ones: 1024 to 2047.
  EXPECT_EQ(stats.peak_samples.begin()->first, 1024u) << "the oldest are the ones given up";
}

// Sends a single red texel through the front buffer's path and returns what arrives. The guest
// format is only passed along to choose the ramp; both host textures are RGBA8 whatever it is.
uint32_t PresentedPixel(RenderedGame& game, xenos::TextureFormat format) {
  // Lets the commands issued so far finish first, so that a gamma ramp set just before the call is
  // in force for the draw.
  game.device.Finish();
  Core& core = game.core();
  const gpu::TextureData texel[] = {{&kRed}};
  const gpu::TextureDesc desc = {.format = gpu::Format::kRgba8Unorm,
                                 .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget};
  const auto source = core.device->render_device().CreateTexture(desc, texel);
  const auto target = core.device->render_device().CreateTexture(desc);
  // Turns the red texel blue, so an untouched ramp gives blue and cannot be mistaken for the ramp
  // that makes everything red.
  constexpr uint32_t kSwapRedAndBlue = 0x60A;
  DrawFrontBuffer(core, {gpu::Ref(source->SampledView()), format, kSwapRedAndBlue},
                  *target->TargetView());
  uint32_t pixel = 0;
  std::memcpy(&pixel, core.device->context().ReadTexture(*target).data(), sizeof(pixel));
  return pixel;
}

TEST(DisplayGamma, TheFormatChoosesTheRampInOnePassOrTwo) {
  using xenos::TextureFormat;
  qor::system::GammaRamp ramp;
  ramp.table.fill(1023 << 20);       // Every colour becomes red,
  ramp.pwl.fill({0, 1023 << 6, 0});  // or green.
  // The ramp is applied either while the front buffer is drawn or in a pass of its own, and the
  // pixels must agree.
  for (const char* one_pass : {"true", "false"}) {
    RenderedGame game({{"kestrane_present_one_pass", one_pass}});
    EXPECT_EQ(PresentedPixel(game, TextureFormat::k_8_8_8_8), kBlue);
    game.device.SetGammaRamp(ramp);
    // The 8-bit format goes through the table and the 10-bit one below through the piecewise
    // linear ramp; their different colours show which was used.
    EXPECT_EQ(PresentedPixel(game, TextureFormat::k_8_8_8_8), kRed);
    // Sets the same ramp a second time, which must not add another line to the log.
    game.device.SetGammaRamp(ramp);
    EXPECT_EQ(PresentedPixel(game, TextureFormat::k_2_10_10_10), kGreen);
    EXPECT_EQ(game.log.Count("display gamma ramp at its default"), 1);
    EXPECT_EQ(game.log.Count("display gamma ramp written by the guest"), 1);
  }
}

TEST(DisplayGamma, ReportsThatNothingWasDrawn) {
  RenderedGame game;
  Core& core = game.core();
  gpu::Device& device = core.device->render_device();
  const auto source = device.CreateTexture({.format = gpu::Format::kRgba8Unorm});
  // No colour pipeline can be made for this format.
  const auto target = device.CreateTexture(
      {.format = gpu::Format::kD32FloatS8Uint, .usage = gpu::Usage::kDepthTarget});
  // The failure has to reach the caller as false, as the target then holds no picture.
  EXPECT_FALSE(core.gamma.ApplyToTarget(core.device->context(), core.blitter,
                                        {source->SampledView()}, target->TargetView()));
  EXPECT_EQ(game.log.Count("blit: no pipeline"), 1);
}

TEST(Report, CountsTheFrameJustEnded) {
  // With the skipping of steady passes off, 600 frames cannot lead to a dropped draw and a wrong
  // count. The delay of 4 is the number expected in the report's last line.
  RenderedGame game({{"kestrane_record_delay", "4"}, {"kestrane_skip_steady_passes", "false"}});
  SmallScene scene(game);
  scene.DrawFrame(3);
  // Presents frames 2 to 599 with nothing in them, so the next scene is frame 600. Its 5 draws
  // must be reported alone, without the 3 of frame 1.
  for (int frame = 2; frame < 600; ++frame) game.device.Present({});
  scene.DrawFrame(5);
  game.core();
  for (const char* line :
       {"frame 1: 2 clears, 1 resolves (0 skipped); 1 render targets, 1 resolve targets",
        "frame 1: 3 draw calls, 3 drawn,", "frame 600: 2 clears, 1 resolves (0 skipped)",
        "frame 600: 5 draw calls, 5 drawn,", "operations run every 4 commands"}) {
    EXPECT_EQ(game.log.Count(line), 1) << line << " in\n" << game.log.Text();
  }
}

// Into a window of the game's own size, scaling does work only when it sharpens.
TEST(Report, CountsTheScalingIntoTheWindowWhereItDoesWork) {
  // The sharpness with the number of report lines it should give: 0.5 sharpens, while -1 leaves
  // nothing to do at equal sizes.
  for (const auto& [sharpness, lines] : {std::pair{"0.5", 1}, std::pair{"-1", 0}}) {
    SCOPED_TRACE(sharpness);
    // Declared before the game, which holds a plain pointer to it, so that it is destroyed after
    // the game.
    const GameWindow window("report test", 1280, 720);
    ASSERT_TRUE(window.window) << "no window";
    RenderedGame game({{"kestrane_sharpness", sharpness}}, GameProfile(),
                      {.window = window.window.get()});
    game.DrawQuad(-1, 1, 1, -1, kRed);
    game.device.Resolve(game.device.front_buffer());
    game.device.Present(game.device.front_buffer());
    game.core();
    EXPECT_EQ(game.log.Count("frame 1: scaling into the window applied 1 times in 1 frames"), lines)
        << game.log.Text();
    // The same text without the frame number, so a line for any other frame would be noticed too.
    EXPECT_EQ(game.log.Count("scaling into the window applied"), lines);
  }
}

TEST(PassTimer, NamesPassesAndKeepsTheRecordThreadOff) {
  RenderedGame game({{"kestrane_gpu_passes", "true"}, {"kestrane_record_thread", "true"}});
  game.device.Present({});
  // The clears between the draws split the frame into more passes than the timer can hold, which
  // gives the one frame reported with too many.
  for (int pass = 0; pass < 200; ++pass) {
    game.device.Clear({}, d3d::kClearTargets, 1, 0, d3d::Rect{0, 0, 8, 8});
    game.DrawQuad(0, 0.01f, 0.01f, 0, kRed);
  }
  game.device.Present({});
  for (int frame = 0; frame < 3; ++frame) {
    // Waiting for the GPU before each present makes the timings ready when they are asked for,
    // hence no late frames in the list.
    game.core().device->context().WaitIdle();
    game.device.Present({});
  }

  const std::string passes = game.core().pass_timer.TakePassList();
  EXPECT_TRUE(passes.starts_with("2 frames read (0 late, 1 with too many passes)")) << passes;
  EXPECT_NE(passes.find(" draws 1280x720 TEX_FORMAT_RGBA8_UNORM "), passes.npos) << passes;
  EXPECT_EQ(game.log.Count("[gpu passes]"), 1);
  EXPECT_EQ(game.log.Count("kept off while kestrane_gpu_passes measures"), 1);
  // The record thread was asked for in the flags, but the pass timer takes precedence.
  EXPECT_FALSE(game.core().queue().threaded());
}

// Of 600 frames, the 99th percentile is the 594th in order of length. With 6 slow frames there are
// 594 fast ones, so it is still 16.65 ms; with 7 there are 593, and it is a slow one.
TEST(Percentile, OnePercentOfSlowFramesIsNotYetSlow) {
  struct Case {
    int slow_frames;
    double slow_ms;
    double expected_ms;
  };
  for (const auto [slow_frames, slow_ms, expected_ms] :
       {Case{6, 50, 16.65}, Case{7, 50, 50}, Case{7, 250, 250}}) {
    FramePacing::Window window;
    IntervalHistogram histogram;
    for (int frame = 0; frame < 600; ++frame) {
      // The slow frames come first, so the percentile is right only if the intervals are ordered
      // by length and not taken by position.
      window.interval_list.push_back(frame < slow_frames ? slow_ms : 16.65);
      histogram.Add(window.interval_list.back());
    }
    EXPECT_FLOAT_EQ(window.Percentile(0.99), expected_ms);
    // The histogram knows an interval only by its bucket, so it may be off by one bucket's width
    // where the list is exact. The 250 ms case checks that long frames still have a bucket that
    // fits.
    EXPECT_NEAR(histogram.Percentile(0.99), expected_ms, IntervalHistogram::kBucketMilliseconds);
  }
}

}  // namespace
}  // namespace test
