// Frame generation in the running renderer, with this game's profile, a window of 1920x1080 and
// the FidelityFX double beside the tests: how many frames each game frame presents, and the 2D
// layer's motion drawn over the view's.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "kestrane/src/vendor_upscalers/fidelityfx_library.h"
#include "platform/paths.h"
#include "qor/ui/window.h"
#include "standin/authoring/microcode/assembler.h"
#include "tests/doubles/fidelityfx/state.h"
#include "tests/support/gpu/half_float.h"
#include "tests/support/renderer/rendered_game.h"

namespace test {
namespace {

using d3d::Primitive;

// Row by row, acting on column vectors: a perspective camera looking along z.
std::vector<float> Camera() {
  constexpr float kFar = 100, kNear = 1, kDepthScale = kFar / (kFar - kNear);
  return {1, 0, 0, 0, 0, 16.0f / 9, 0, 0, 0, 0, kDepthScale, -kNear * kDepthScale, 0, 0, 1, 0};
}

// The camera vote finds the view's camera only in the second frame that has the view, so that
// one starts without history too.
constexpr int kFramesToStart = 3;

// Layer units to clip space.
constexpr char kHudShader[] = R"(
  vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3
  dp4 oPos.x, r1, c4; dp4 oPos.y, r1, c5; dp4 oPos.z, r1, c6; dp4 oPos.w, r1, c7)";

// The HUD's quad, in the 2D layer's units: the game's 1280x720 pixels.
constexpr float kHudLeft = 200, kHudTop = 300, kHudSize = 40;

class FrameGenerationTest : protected GameWindow, public testing::Test {
 protected:
  explicit FrameGenerationTest(const kestrane::Profile& profile = GameProfile())
      : GameWindow("frame generation test", 1920, 1080),
        game_({{"kestrane_antialiasing", "fsr_native"}, {"kestrane_frame_generation", "true"}},
              profile, {.window = window.get()}),
        view_(game_.device.CreateTexture({1280, 720})),
        depth_(game_.device.CreateDepthStencil({1280, 720})) {
    const std::array<float, 3> wall[] = {
        {-80, 40, 50}, {80, 40, 50}, {-80, -40, 50}, {80, -40, 50}};
    wall_ = game_.device.CreateVertexBuffer(wall);
    hud_shader_ = game_.device.CreateVertexShader(kHudShader);
    view_shader_ = game_.device.CreateVertexShader(R"(
      vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3
      dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2; dp4 oPos.w, r1, c3)");
    color_shader_ = game_.device.CreatePixelShader("mov oC0, c0");
  }

  void SetUp() override {
    ASSERT_TRUE(window) << "no window";
    const kestrane::gpu::SwapChain* swap_chain = game_.core().device->swap_chain();
    ASSERT_TRUE(swap_chain);
    ASSERT_EQ(swap_chain->width(), 1920u);
    ASSERT_EQ(swap_chain->height(), 1080u);
  }

  // The view's wall up to the scene resolve, which ends it, and then the HUD's quad `hud_x` units
  // right of its place. Without the view the frame has no scene resolve.
  void DrawFrame(float hud_x, bool with_view = true) {
    d3d::Device& device = game_.device;
    device.SetTargets(device.back_buffer(), depth_);
    device.Clear({0, 0, 0, 1});
    device.SetShaders(view_shader_, color_shader_);
    device.Set(d3d::kDepthTest);
    device.SetPixelConstants(0, ToColor(kBlue));
    device.SetVertexConstants(0, Camera());
    device.SetVertices(wall_);
    device.Draw(Primitive::kTriangleStrip, 4);
    if (with_view) device.Resolve(view_, {}, d3d::kSceneResolveSite);

    device.SetShaders(hud_shader_, color_shader_);
    device.SetPixelConstants(0, ToColor(kWhite));
    device.SetVertexConstants(4,
                              {1.0f / 640, 0, 0, -1, 0, -1.0f / 360, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1});
    const float left = kHudLeft + hud_x, right = left + kHudSize;
    const float top = kHudTop, bottom = kHudTop + kHudSize;
    const std::array<float, 3> quad[] = {{left, top, 0}, {right, top, 0},    {right, bottom, 0},
                                         {left, top, 0}, {right, bottom, 0}, {left, bottom, 0}};
    device.DrawUP(Primitive::kTriangleList, quad);
    device.Resolve(device.front_buffer());
  }

  // Draws the frames that start the view's history.
  void StartHistory() {
    game_.DrawCompleteFrame([&] { DrawFrame(0); });
    for (int frame = 0; frame < kFramesToStart; ++frame) {
      if (PresentFrame(0) == 2) return;
    }
    FAIL() << "no frame generated:\n" << game_.log.Text();
  }

  // Presents one game frame, and returns how many frames reached the window for it.
  uint64_t PresentFrame(float hud_x, bool with_view = true) {
    const uint64_t before = game_.core().device->frames_signalled();
    DrawFrame(hud_x, with_view);
    game_.device.Present(game_.device.front_buffer());
    return game_.core().device->frames_signalled() - before;
  }

  // Its centre, in pixels of the 1920x1080 view.
  static uint32_t Pixels(float units) { return static_cast<uint32_t>(1.5f * units); }
  static uint32_t HudX(float hud_x) { return Pixels(kHudLeft + hud_x + kHudSize / 2); }
  static uint32_t HudY() { return Pixels(kHudTop + kHudSize / 2); }

  uint32_t TexelAt(kestrane::gpu::Texture& texture, uint32_t x, uint32_t y) {
    const std::vector<uint8_t> bytes =
        game_.core().device->context().ReadTexture(texture, {.x = x, .y = y, .size = {1, 1, 1}});
    uint32_t texel = 0;
    std::memcpy(&texel, bytes.data(), std::min(bytes.size(), sizeof(texel)));
    return texel;
  }

  // What the double was last given.
  const FidelityFxState& Given() const {
    const auto find = library_.Find<FidelityFxDoubleState>("FidelityFxDoubleState");
    if (!find) throw std::runtime_error("no FidelityFx double");
    return *find();
  }
  // The image that the library was last given as the scene without the HUD.
  void* HudlessImage() const { return Given().frame_generation_configure.hudless_color.image; }

  // The last frame's motion at a pixel of the 1920x1080 view, x then y.
  std::array<float, 2> MotionAt(uint32_t x, uint32_t y) {
    kestrane::gpu::Texture* motion = game_.core().upscaler.motion_texture();
    if (!motion) return {NAN, NAN};
    const uint32_t halves = TexelAt(*motion, x, y);
    return {FromHalf(static_cast<uint16_t>(halves)), FromHalf(static_cast<uint16_t>(halves >> 16))};
  }

  // The double that the renderer loaded.
  const platform::Library library_ = platform::Library::Load(
      platform::ExecutableFolder() / platform::LibraryFileName(kestrane::kFidelityFxLibrary));
  RenderedGame game_;
  d3d::Texture view_;
  d3d::Surface depth_;
  d3d::VertexBuffer wall_{};
  d3d::VertexShader hud_shader_{};
  d3d::VertexShader view_shader_{};
  d3d::PixelShader color_shader_{};
};

TEST_F(FrameGenerationTest, EachGameFramePresentsTwiceWithFifoButNotAfterAReset) {
  StartHistory();
  EXPECT_TRUE(
      game_.log.Contains("[kestrane] frame generation: AMD FSR 3.1's, a frame between "
                         "each two of the game's, with V-Sync (D123)"))
      << game_.log.Text();
  kestrane::renderer::Core& core = game_.core();
  EXPECT_TRUE(core.device->PresentsWithVsync());
  EXPECT_EQ(core.device->swap_chain()->present_mode(), kestrane::gpu::PresentMode::kFifo);
  static_cast<void>(core.frame_generation.TakeStatistics());

  // Each line: whether the frame has the view, and the presents expected. After a frame without
  // it the view starts without history, twice.
  const struct {
    bool with_view;
    uint64_t presents;
  } kFrames[] = {{true, 2}, {true, 2}, {false, 1}, {true, 1}, {true, 1}, {true, 2}, {true, 2}};
  float hud_x = 0;
  for (size_t frame = 0; frame < std::size(kFrames); ++frame) {
    hud_x += 10;
    EXPECT_EQ(PresentFrame(hud_x, kFrames[frame].with_view), kFrames[frame].presents) << frame;
  }
  const kestrane::FrameGeneration::Statistics counts =
      game_.core().frame_generation.TakeStatistics();
  EXPECT_EQ(counts.generated, 4u);
  EXPECT_EQ(counts.skipped, 3u);
}

TEST_F(FrameGenerationTest, AHudQuadMovedTenUnitsHasTheMotionOfFifteenPixels) {
  StartHistory();
  EXPECT_EQ(PresentFrame(10), 2u);

  const uint32_t x = HudX(10), y = HudY();
  const std::array<float, 2> hud = MotionAt(x, y);
  EXPECT_NEAR(hud[0], -15, 0.01) << game_.log.Text();
  EXPECT_NEAR(hud[1], 0, 0.01);
  const std::array<float, 2> wall = MotionAt(960, 900);
  EXPECT_NEAR(wall[0], 0, 0.01);

  // Where the HUD is, the depth handed to frame generation is nearest.
  kestrane::renderer::Core& core = game_.core();
  const kestrane::Upscaler::FrameGenerationInputs* inputs = core.upscaler.frame_generation_inputs();
  ASSERT_TRUE(inputs);
  const uint32_t depth = TexelAt(*inputs->depth, x, y);
  const auto nearest = std::bit_cast<float>(depth);
  EXPECT_EQ(nearest, 0.0f);

  // The view was found from the draws, so its camera is its first draw's: near 1, far 100, and
  // 2 atan(9 / 16) high.
  const kestrane::ffx::FrameGenerationPrepareDesc& prepare = Given().frame_generation_prepare;
  EXPECT_NEAR(prepare.camera_near, 1, 1e-4);
  EXPECT_NEAR(prepare.camera_far, 100, 1e-2);
  EXPECT_NEAR(prepare.camera_fov_vertical, 2 * std::atan(9.0f / 16), 1e-5);
  EXPECT_TRUE(game_.log.Contains(
      "[kestrane] frame generation: the camera from the view's first draw: near 1.000, far "
      "100.0, vertical field of view 58.7 degrees (D124)"))
      << game_.log.Text();

  const kestrane::OverlayMotion::Statistics layer = core.overlay_motion.TakeStatistics();
  EXPECT_GE(layer.matched, 2u);

  // The double's generated frame is the game's picture it was given, the HUD over the wall.
  kestrane::gpu::TextureView* generated = core.frame_generation.generated_view();
  ASSERT_TRUE(generated);
  EXPECT_EQ(TexelAt(generated->texture(), x, y), kWhite);
  EXPECT_EQ(TexelAt(generated->texture(), 960, 900), kBlue);
  EXPECT_EQ(HudlessImage(), nullptr);
}

// The profile's correction of the 2D layer's motion, which here keeps the HUD where it was.
std::vector<uint64_t> fixed_keys;
void KeepInPlace(std::span<const kestrane::OverlayDrawView> draws) {
  for (const kestrane::OverlayDrawView& draw : draws) {
    fixed_keys.push_back(draw.key);
    std::copy_n(draw.current, 2 * draw.vertex_count, draw.previous);
  }
}

kestrane::Profile WithFixup() {
  kestrane::Profile profile = GameProfile();
  profile.fixup = KeepInPlace;
  return profile;
}

class ProfileFixupTest : public FrameGenerationTest {
 protected:
  ProfileFixupTest() : FrameGenerationTest(WithFixup()) {}
};

TEST_F(ProfileFixupTest, SeesTheHudByItsVertexShaderAndItsPositionsAreDrawn) {
  StartHistory();
  fixed_keys.clear();
  EXPECT_EQ(PresentFrame(10), 2u);
  EXPECT_EQ(PresentFrame(20), 2u);
  const std::array<float, 2> hud = MotionAt(HudX(20), HudY());
  EXPECT_NEAR(hud[0], 0, 0.01);
  ASSERT_EQ(fixed_keys.size(), 2u);
  EXPECT_EQ(fixed_keys[0], fixed_keys[1]);
  // The hash by which the renderer knows the HUD's vertex shader.
  const std::vector<uint32_t> microcode = authoring::AssembleGuestShader(kHudShader);
  EXPECT_EQ(fixed_keys[0], XXH3_64bits(microcode.data(), microcode.size() * sizeof(uint32_t)));
}

kestrane::Profile WithoutOverlayMotion() {
  kestrane::Profile profile = GameProfile();
  profile.overlay_motion = false;
  return profile;
}

class HudlessTest : public FrameGenerationTest {
 protected:
  HudlessTest() : FrameGenerationTest(WithoutOverlayMotion()) {}
};

TEST_F(HudlessTest, WithoutTheLayersMotionTheSceneBeforeTheHudGoesToTheLibrary) {
  StartHistory();
  EXPECT_EQ(PresentFrame(10), 2u);
  kestrane::renderer::Core& core = game_.core();
  ASSERT_TRUE(core.hudless_scene);
  EXPECT_EQ(TexelAt(*core.hudless_scene, HudX(10), HudY()), kBlue);
  EXPECT_NE(HudlessImage(), nullptr);
  EXPECT_EQ(core.overlay_motion.TakeStatistics().recorded, 0u);
  // Without the layer's motion the HUD moves with the scene, which stood still.
  EXPECT_NEAR(MotionAt(HudX(10), HudY())[0], 0, 0.01);
}

TEST_F(HudlessTest, ACaptureIsForgottenWhenTheFrontBufferHasNoPicture) {
  StartHistory();
  // The scene is copied, but the game presents a texture that no resolve wrote.
  DrawFrame(10);
  game_.device.Present(game_.device.CreateTexture({1280, 720}));
  EXPECT_FALSE(game_.core().hudless_captured);
}

TEST(FrameGenerationStartTest, WithoutAnUpscalerItStaysOffAndSaysWhy) {
  RenderedGame game({{"kestrane_antialiasing", "smaa"}, {"kestrane_frame_generation", "true"}});
  EXPECT_TRUE(game.log.Contains(
      "[kestrane] frame generation needs DLSS or FSR 3.1 on (their 3D view and motion vectors): "
      "off"))
      << game.log.Text();
  EXPECT_FALSE(game.core().settings.frame_generation);
  EXPECT_FALSE(game.core().device->PresentsWithVsync());
}

}  // namespace
}  // namespace test
