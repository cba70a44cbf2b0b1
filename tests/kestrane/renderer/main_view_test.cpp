// The main 3D view found from the draws: which draw begins it and which copy ends it, when it is
// scaled up, which scene copies are antialiased, and how a view split over two frames is
// post-processed once a pair.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "tests/support/renderer/rendered_game.h"

namespace test {
namespace {

using d3d::Primitive;

constexpr d3d::CallSite kPauseCopy = {.site = d3d::kSceneResolveSite.site, .caller = 0x82400444};
constexpr d3d::CallSite kEndCopy = {.site = d3d::kSceneResolveSite.site, .caller = 0x82400004};

// Row by row: a perspective camera at the origin looking along z, depth 0 at 1 and 1 at 100.
constexpr float kFar = 100, kNear = 1;
constexpr float kDepthScale = kFar / (kFar - kNear);
const std::vector<float> kCamera = {1,           0, 0, 0, 0, 16.0f / 9, 0, 0, 0, 0, kDepthScale,
                                    -kNear * kDepthScale, 0, 0, 1, 0};

class MainViewTest : public testing::Test {
 protected:
  explicit MainViewTest(const RenderedGame::Flags& flags = {},
                        const kestrane::Profile& profile = GameProfile())
      : game_(flags, profile),
        view_(game_.device.CreateTexture({1280, 720})),
        depth_(game_.device.CreateDepthStencil({1280, 720})) {}

  // A red bar six pixels wide, at the middle of the screen, at view depth 4, drawn with the
  // camera; from `bar` (made by Bar) when given.
  void DrawView(d3d::reg::DepthControl depth = d3d::kDepthTest,
                const d3d::VertexBuffer* bar = nullptr) {
    d3d::Device& device = game_.device;
    device.SetTargets(device.back_buffer(), depth_);
    device.Clear({0, 0, 0, 1});
    device.SetShaders(device.CreateVertexShader(R"(
      vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3
      dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2; dp4 oPos.w, r1, c3)"),
                      device.CreatePixelShader("mov oC0, c0"));
    device.SetVertexConstants(0, kCamera);
    device.SetPixelConstants(0, ToColor(kRed));
    device.Set(depth);
    if (bar) {
      device.SetVertices(*bar);
      device.Draw(Primitive::kTriangleStrip, 4);
    } else {
      device.DrawUP(Primitive::kTriangleStrip, kBarCorners);
    }
  }

  // One frame of the view, ended at its copy.
  void ViewFrame() {
    DrawView();
    game_.device.Resolve(view_, {}, kEndCopy);
    game_.device.Present({});
  }

  // Presents empty frames past the report of frame 600, which covers the 599 frames after the
  // first; `frames` were presented so far, or one fewer when the first took two.
  void PresentUntilTheReport(int frames) {
    for (; frames <= kReportedFrame; ++frames) game_.device.Present({});
    game_.core();
  }

  void ExpectReported(std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
      EXPECT_EQ(game_.log.Count(line), 1) << line << " in\n" << game_.log.Text();
    }
  }

  static constexpr int kReportedFrame = 600;

  // The bar in a buffer of its own, at the same address every frame.
  d3d::VertexBuffer Bar() { return game_.device.CreateVertexBuffer(kBarCorners); }

  static constexpr float kBarZ = 4, kBarHalfWidth = 3 * kBarZ / 1280;
  static constexpr std::array<float, 3> kBarCorners[] = {{-kBarHalfWidth, kBarZ, kBarZ},
                                                         {kBarHalfWidth, kBarZ, kBarZ},
                                                         {-kBarHalfWidth, -kBarZ, kBarZ},
                                                         {kBarHalfWidth, -kBarZ, kBarZ}};

  RenderedGame game_;
  d3d::Texture view_;
  d3d::Surface depth_;
};

class SceneScaleTest : public MainViewTest {
 protected:
  SceneScaleTest() : MainViewTest({{"kestrane_scene_scale", "0.5"}}) {}

  // The shades of red along the middle row of the scene's copy.
  std::set<uint32_t> Frame() {
    game_.DrawCompleteFrame([&] {
      DrawView();
      game_.device.Resolve(view_, {}, d3d::kSceneResolveSite);
    });
    const Picture picture = game_.Read(view_);
    std::set<uint32_t> shades;
    for (uint32_t x = 600; x < 680; ++x) shades.insert(picture.At(x, 360));
    return shades;
  }
};

// The view is known only after its first draw, so the frame after is the first drawn reduced.
TEST_F(SceneScaleTest, TheViewIsDrawnReducedFromTheFrameAfterItWasFound) {
  EXPECT_EQ(Frame(), (std::set{kBlack, kRed}));
  const std::set<uint32_t> scaled = Frame();
  EXPECT_GT(scaled.size(), 2u);
  EXPECT_TRUE(game_.log.Contains("[kestrane] the main 3D view drawn at 640x360"));
}

// The first view is found at its first draw, too late for this frame's targets.
TEST_F(SceneScaleTest, TheReportCountsTheViewsScaledUp) {
  game_.DrawCompleteFrame([&] { DrawView(); });  // The view is begun, but never ended.
  constexpr int kViews = 3;
  for (int frame = 0; frame < kViews; ++frame) ViewFrame();
  PresentUntilTheReport(1 + kViews);
  ExpectReported({"frame 600: the 3D view scaled up on its own (D174) 2 times in 599 frames"});
}

kestrane::Profile Split() {
  kestrane::Profile profile = GameProfile();
  profile.view_pause_caller = kPauseCopy.caller;
  return profile;
}

// A view antialiased before it is scaled up is not antialiased again at the scene's copy.
TEST_F(SceneScaleTest, TheSceneCopyIsAntialiasedOnceAFrame) {
  kestrane::renderer::Core& core = game_.core();
  for (int frame = 0; frame < 2; ++frame) static_cast<void>(Frame());  // Until it is scaled up.
  static_cast<void>(core.view_antialiasing.TakeRuns());
  static_cast<void>(core.scene_antialiasing.TakeRuns());
  EXPECT_GT(Frame().size(), 2u);
  game_.core();
  EXPECT_EQ(core.view_antialiasing.TakeRuns(), 1u);
  EXPECT_EQ(core.scene_antialiasing.TakeRuns(), 0u);
}

// A scene copy from one of the profile's mid-scene callers, and with first-copy-only every copy
// after the frame's first, are left as they are.
class SceneCopiesTest : public MainViewTest {
 protected:
  static constexpr d3d::CallSite kMidSceneCopy = {.site = d3d::kSceneResolveSite.site,
                                                  .caller = 0x82400999};

  SceneCopiesTest() : MainViewTest({}, Copies()) {}

  static kestrane::Profile Copies() {
    kestrane::Profile profile = GameProfile();
    profile.mid_scene_callers = {kMidSceneCopy.caller};
    profile.first_copy_only = true;
    return profile;
  }
};

TEST_F(SceneCopiesTest, OnlyTheFirstCopyOfTheFinishedSceneIsAntialiased) {
  for (const d3d::CallSite copy : {kMidSceneCopy, kEndCopy, kMidSceneCopy, kEndCopy}) {
    game_.device.Resolve(view_, {}, copy);
  }
  game_.device.Present({});  // The report of the first frame.
  game_.core();
  EXPECT_TRUE(game_.log.Contains(
      "[kestrane] renderer: frame 1: antialiasing (SMAA) applied 1 times in 1 frames; copies left "
      "as they are: 2 in the middle of the scene (D185), 1 after the frame's first (D94)"))
      << game_.log.Text();
}

class SplitViewTest : public MainViewTest {
 protected:
  explicit SplitViewTest(const RenderedGame::Flags& flags = {{"kestrane_ao", "low"}})
      : MainViewTest(flags, Split()) {}

  // The game's split: one frame draws the view and pauses at its copy, the next copies it again.
  void Pair() {
    DrawView();
    game_.device.Resolve(view_, {}, kPauseCopy);
    game_.device.Present({});
    game_.device.SetTargets(game_.device.back_buffer(), depth_);
    game_.device.Resolve(view_, {}, kEndCopy);
    game_.device.Present({});
  }
};

TEST_F(SplitViewTest, AViewOverTwoFramesIsOccludedOnceAPair) {
  game_.DrawCompleteFrame([&] { DrawView(); });  // The pipelines are ready from here on.
  static_cast<void>(game_.core().ambient_occlusion.TakeRuns());
  constexpr int kPairs = 3;
  for (int pair = 0; pair < kPairs; ++pair) Pair();
  EXPECT_EQ(game_.core().ambient_occlusion.TakeRuns(), uint64_t{kPairs}) << game_.log.Text();
  EXPECT_TRUE(game_.log.Contains("[kestrane] ambient occlusion: the camera from the view's draws"));
}

// A second frame begins its view at a draw that writes depth, at one that only tests it, or not at
// all, when the paused view is taken up at its copy; the frame report counts each.
TEST_F(SplitViewTest, TheReportCountsHowSecondFramesBeganTheirViews) {
  constexpr std::array kDepthStates = {d3d::kDepthTest, d3d::kDepthTestWithoutWrite,
                                       d3d::kNoDepthTest};
  // The pipelines are ready from here on; the first report covers this frame alone.
  game_.DrawCompleteFrame([&] {
    for (const auto depth : kDepthStates) DrawView(depth);
  });
  int frames = 1;
  for (const auto depth : kDepthStates) {
    DrawView();
    game_.device.Resolve(view_, {}, kPauseCopy);
    game_.device.Present({});
    DrawView(depth);
    game_.device.Resolve(view_, {}, kEndCopy);
    game_.device.Present({});
    frames += 2;
  }
  PresentUntilTheReport(frames);
  ExpectReported(
      {"frame 600: ambient occlusion (D178) applied 3 times in 599 frames (0 with the last "
       "view's camera, 0 views without one); its surfaces copied before translucent draws 0 "
       "times (D188)",
       "frame 600: the view over two frames (D159): paused 3 times at the first frame's copy, "
       "the ambient occlusion (D178) applied 3 times in the second frame of a pair (1 of them "
       "taken up at its copy, the second frame having drawn nothing of the view) and 0 times "
       "within one frame (a frame the game drew whole)",
       "frame 600: the second frames' views (D159) started at a draw that wrote depth 1 times "
       "and at one that only tested it 1 times; 1 3D draws into the scene before them"});
}

// The upscaler runs after the occlusion, and the report counts the view's post-processing once a
// pair, with the upscaler's name.
class OccludedSplitUpscaleTest : public SplitViewTest {
 protected:
  OccludedSplitUpscaleTest()
      : SplitViewTest({{"kestrane_ao", "low"}, {"kestrane_antialiasing", "fsr_native"}}) {}
};

TEST_F(OccludedSplitUpscaleTest, TheReportCountsEachPairOnce) {
  game_.DrawCompleteFrame([&] { DrawView(); });
  constexpr int kPairs = 3;
  for (int pair = 0; pair < kPairs; ++pair) Pair();
  PresentUntilTheReport(1 + 2 * kPairs);
  ExpectReported(
      {"frame 600: FSR 3.1 Native AA applied 3 times in 599 frames, its history started again",
       "of 3 views voted", "frame 600: ambient occlusion (D178) applied 3 times in 599 frames",
       "frame 600: the view over two frames (D159): paused 3 times at the first frame's copy, FSR "
       "3.1 Native AA applied 3 times in the second frame of a pair (3 of them taken up at its "
       "copy, the second frame having drawn nothing of the view) and 0 times within one frame"});
}

// With an upscaler that enlarges the view, the view found in a frame is drawn at the full size
// and not upscaled; the camera vote counts only the views that the upscaler takes.
class ReducedUpscaleTest : public MainViewTest {
 protected:
  ReducedUpscaleTest() : MainViewTest({{"kestrane_antialiasing", "fsr_quality"}}) {}
};

TEST_F(ReducedUpscaleTest, TheVoteCountsOnlyTheViewsUpscaled) {
  game_.DrawCompleteFrame([&] { DrawView(); });  // The view is begun, but never ended.
  constexpr int kViews = 3;
  for (int frame = 0; frame < kViews; ++frame) ViewFrame();
  PresentUntilTheReport(1 + kViews);
  ExpectReported({"applied 2 times in 599 frames, its history started again", "of 2 views voted"});
}

// With an upscaler, object motion matches the draws of a pair's first frame with those of the pair
// before, not with the empty second frame between them.
class SplitUpscaleTest : public MainViewTest {
 protected:
  SplitUpscaleTest() : MainViewTest({{"kestrane_antialiasing", "fsr_native"}}, Split()) {}
};

TEST_F(SplitUpscaleTest, StartUpSaysHowTheViewSpansTwoFrames) {
  EXPECT_EQ(
      game_.log.Count(
          "[kestrane] FSR 3.1 Native AA: the main 3D view may span two frames (D159): the "
          "copy of the output's size returning to 0x8251f04c from 0x82400444 pauses it, "
          "without FSR 3.1, and the rest of that frame is drawn at the render scale; the next "
          "frame takes the view up with the same jitter, and FSR 3.1 runs once a pair, at "
          "the next copy of that size through it; its history, the draws' matching (D48) and the "
          "camera "
          "vote (D118) go from pair to pair; a frame the game draws whole is one view, as "
          "before"),
      1)
      << game_.log.Text();
}

TEST_F(SplitUpscaleTest, ObjectMotionMatchesAcrossThePair) {
  const d3d::VertexBuffer bar = Bar();
  const auto draw = [&] { DrawView(d3d::kDepthTest, &bar); };
  game_.DrawCompleteFrame(draw);
  int frames = 1;
  constexpr int kReportedFrame = 600;
  for (; frames + 2 <= kReportedFrame; frames += 2) {
    draw();
    game_.device.Resolve(view_, {}, kPauseCopy);
    game_.device.Present({});
    game_.device.SetTargets(game_.device.back_buffer(), depth_);
    game_.device.Resolve(view_, {}, kEndCopy);
    game_.device.Present({});
  }
  for (; frames <= kReportedFrame; ++frames) game_.device.Present({});
  game_.core();
  EXPECT_TRUE(game_.log.Contains("object motion (D48), per application: 1 draws matched with the "
                                 "last frame's, 0 moved"))
      << game_.log.Text();
}

// With both callers named, a copy at the upscale point's site from a third caller neither ends
// nor pauses the view.
class NamedCallersTest : public MainViewTest {
 protected:
  NamedCallersTest() : MainViewTest({{"kestrane_ao", "low"}}, Callers()) {}

  static kestrane::Profile Callers() {
    kestrane::Profile profile = Split();
    profile.upscale_resolve_caller = kEndCopy.caller;
    return profile;
  }
};

TEST_F(NamedCallersTest, ACopyFromAThirdCallerLeavesTheViewAlone) {
  constexpr d3d::CallSite kThirdCopy = {.site = kEndCopy.site, .caller = 0x82400888};
  game_.DrawCompleteFrame([&] { DrawView(); });  // The first report covers this frame alone.
  static_cast<void>(game_.core().ambient_occlusion.TakeRuns());
  int frames = 1;
  for (const auto& [copy, occluded] : {std::pair{kThirdCopy, 0u}, std::pair{kEndCopy, 1u}}) {
    DrawView();
    game_.device.Resolve(view_, {}, copy);
    game_.device.Present({});
    ++frames;
    EXPECT_EQ(game_.core().ambient_occlusion.TakeRuns(), uint64_t{occluded}) << copy.caller;
  }
  constexpr int kReportedFrame = 600;
  for (; frames <= kReportedFrame; ++frames) game_.device.Present({});
  game_.core();
  EXPECT_TRUE(game_.log.Contains("the view over two frames (D159): paused 0 times"))
      << game_.log.Text();
}

// Without a pause caller each of those copies ends a view of its own.
class WholeViewTest : public MainViewTest {
 protected:
  WholeViewTest() : MainViewTest({{"kestrane_ao", "low"}}) {}
};

// Outside a pair's second frame a draw that only tests depth does not begin the view, though its
// constants hold the camera; the next one that writes depth does.
TEST_F(WholeViewTest, OnlyADrawThatWritesDepthBeginsTheView) {
  game_.DrawCompleteFrame([&] {
    DrawView(d3d::kDepthTestWithoutWrite);
    DrawView();
  });
  static_cast<void>(game_.core().ambient_occlusion.TakeRuns());
  struct Case {
    std::vector<d3d::reg::DepthControl> draws;
    uint64_t occluded;
  };
  const Case cases[] = {{{d3d::kDepthTestWithoutWrite}, 0},
                        {{d3d::kDepthTestWithoutWrite, d3d::kDepthTest}, 1}};
  for (const Case& c : cases) {
    for (const d3d::reg::DepthControl depth : c.draws) DrawView(depth);
    game_.device.Resolve(view_, {}, kEndCopy);
    game_.device.Present({});
    EXPECT_EQ(game_.core().ambient_occlusion.TakeRuns(), c.occluded) << c.draws.size() << " draws";
  }
}

TEST_F(WholeViewTest, EveryFrameThatEndsItsViewIsOccluded) {
  game_.DrawCompleteFrame([&] { DrawView(); });
  static_cast<void>(game_.core().ambient_occlusion.TakeRuns());
  for (int frame = 0; frame < 3; ++frame) {
    DrawView();
    game_.device.Resolve(view_, {}, kEndCopy);
    game_.device.Present({});
  }
  EXPECT_EQ(game_.core().ambient_occlusion.TakeRuns(), 3u);
}

// The noise and the denoise passes of the occlusion depend on whether an upscaler follows it.
struct Antialiasing {
  const char* option;
  bool temporal;
};

class OcclusionAntialiasingTest : public MainViewTest,
                                  public testing::WithParamInterface<Antialiasing> {
 protected:
  OcclusionAntialiasingTest()
      : MainViewTest({{"kestrane_ao", "low"}, {"kestrane_antialiasing", GetParam().option}}) {}
};

TEST_P(OcclusionAntialiasingTest, IsToldWhetherATemporalUpscalerRuns) {
  const auto occlusion = [&]() -> kestrane::AmbientOcclusion& {
    return game_.core().ambient_occlusion;
  };
  game_.DrawCompleteFrame([&] { DrawView(); });
  static_cast<void>(occlusion().TakeRuns());
  static_cast<void>(occlusion().TakeTemporalRuns());
  for (int frame = 0; frame < 2; ++frame) {
    DrawView();
    game_.device.Resolve(view_, {}, kEndCopy);
    game_.device.Present({});
  }
  EXPECT_EQ(occlusion().TakeRuns(), 2u) << game_.log.Text();
  EXPECT_EQ(occlusion().TakeTemporalRuns(), GetParam().temporal ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Each, OcclusionAntialiasingTest,
                         testing::Values(Antialiasing{"fsr_native", true},
                                         Antialiasing{"smaa", false}));

class UpscaledFrameKindsTest : public MainViewTest {
 protected:
  UpscaledFrameKindsTest()
      : MainViewTest({{"kestrane_antialiasing", "fsr_native"}, {"kestrane_gpu_passes", "true"}}) {}
};

TEST_F(UpscaledFrameKindsTest, FramesThatTheUpscalerRanInAreHeavy) {
  game_.DrawCompleteFrame([&] { DrawView(); });
  for (int frame = 0; frame < 3; ++frame) {
    DrawView();
    game_.device.Resolve(view_, {}, kEndCopy);
    game_.core().device->context().WaitIdle();
    game_.device.Present({});
  }
  for (int frame = 0; frame < 4; ++frame) {
    game_.core().device->context().WaitIdle();
    game_.device.Present({});
  }
  const std::string kinds = game_.core().pass_timer.TakeFrameKinds();
  EXPECT_NE(kinds.find("heavy (upscaler applied) 3 frames"), kinds.npos) << kinds;
}

}  // namespace
}  // namespace test
