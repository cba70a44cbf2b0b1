// The upscaler in the running renderer, with the FidelityFX double beside the tests: the motion it
// hands the library, from the camera and from objects that move on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "kestrane/src/vendor_upscalers/fidelityfx_library.h"
#include "platform/paths.h"
#include "tests/doubles/fidelityfx/state.h"
#include "tests/support/gpu/half_float.h"
#include "tests/support/renderer/rendered_game.h"

namespace test {
namespace {

using d3d::Primitive;

// Row by row, acting on column vectors: a perspective camera looking along z, depth 0 at 1 and 1
// at 100; `shift` moves what it draws to the right, in clip units.
std::vector<float> Camera(float shift) {
  // Depth is kDepthScale * (z - kNear) / z: 0 at z = 1, and 100 / 99 * 99 / 100 = 1 at z = 100.
  constexpr float kFar = 100, kNear = 1, kDepthScale = kFar / (kFar - kNear);
  // The shift is multiplied by z and w is z as well, so after the division it moves near and far
  // geometry by the same distance on the screen.
  return {1, 0, shift, 0, 0, 16.0f / 9, 0, 0, 0, 0, kDepthScale, -kNear * kDepthScale, 0, 0, 1, 0};
}

// Each test draws whole frames with DrawFrame and then reads the motion texture back. The flags go
// to the game's constructor, so a fixture is either with or without object motion for its whole
// life.
class UpscaleTest : public testing::Test {
 protected:
  explicit UpscaleTest(bool object_motion)
      : game_({{"kestrane_antialiasing", "fsr_native"},
               {"kestrane_object_motion", object_motion ? "true" : "false"}}),
        view_(game_.device.CreateTexture({1280, 720})),
        depth_(game_.device.CreateDepthStencil({1280, 720})) {
    // At z = 50 the walls reach past both sides of the view. The middle one spans y from -10 to
    // 10, which is 128 pixels above and below the centre, so row 360 always has a wall behind the
    // bar.
    for (const float y : {-40.0f, -10.0f, 20.0f}) {
      const std::array<float, 3> wall[] = {{-80, y + 20, 50}, {80, y + 20, 50}, {-80, y, 50},
                                           {80, y, 50}};
      walls_.push_back(game_.device.CreateVertexBuffer(wall));
    }
    // Gives a bar 6 pixels wide: kHalfWidth / kZ * 640 = 3 on either side. That is less than the
    // 10 pixels it moves per frame, so its old and new places do not overlap.
    constexpr float kZ = 4, kHalfWidth = 6 * kZ / 1280;
    const std::array<float, 3> bar[] = {{-kHalfWidth, kZ, kZ}, {kHalfWidth, kZ, kZ},
                                        {-kHalfWidth, -kZ, kZ}, {kHalfWidth, -kZ, kZ}};
    bar_ = game_.device.CreateVertexBuffer(bar);
  }

  // Three still walls of the view, and a red bar `offset` pixels right of the middle.
  void DrawFrame(float offset) {
    d3d::Device& device = game_.device;
    device.SetTargets(device.back_buffer(), depth_);
    device.Clear({0, 0, 0, 1});
    device.SetShaders(device.CreateVertexShader(R"(
      vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3
      dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2; dp4 oPos.w, r1, c3)"),
                      device.CreatePixelShader("mov oC0, c0"));
    device.Set(d3d::kDepthTest);
    device.SetPixelConstants(0, ToColor(kBlue));
    device.SetVertexConstants(0, Camera(0));
    for (const d3d::VertexBuffer wall : walls_) {
      device.SetVertices(wall);
      device.Draw(Primitive::kTriangleStrip, 4);
    }
    device.SetPixelConstants(0, ToColor(kRed));
    // Clip space is 2 units wide for 1280 pixels, so one unit is 640 pixels.
    device.SetVertexConstants(0, Camera(offset / 640));
    device.SetVertices(bar_);
    device.Draw(Primitive::kTriangleStrip, 4);
    device.Resolve(view_, {}, d3d::kSceneResolveSite);
  }

  // The motion at a pixel of the last upscale, x then y.
  std::array<float, 2> MotionAt(uint32_t x, uint32_t y) {
    kestrane::renderer::Core& core = game_.core();
    kestrane::gpu::Texture* motion = core.upscaler.motion_texture();
    // NaN fails both the `> 1` test in BarMotionOnceDrawn and EXPECT_NEAR, so a missing texture
    // cannot pass for zero motion.
    if (!motion) return {NAN, NAN};
    const std::vector<uint8_t> bytes = core.device->context().ReadTexture(
        *motion, {.x = x, .y = y, .size = {1, 1, 1}});
    // The pixel is two half floats; the zeros remain if fewer bytes come back.
    std::array<uint16_t, 2> halves{};
    std::memcpy(halves.data(), bytes.data(), std::min(bytes.size(), sizeof(halves)));
    return {FromHalf(halves[0]), FromHalf(halves[1])};
  }

  // Moves the bar 10 pixels right each frame until its motion has been drawn, or gives up.
  std::optional<std::array<float, 2>> BarMotionOnceDrawn(bool expect_motion) {
    float offset = 0;
    for (int frame = 0; frame < 40; ++frame) {
      game_.DrawCompleteFrame([&] { DrawFrame(offset); });
      const std::array<float, 2> motion = MotionAt(640 + static_cast<uint32_t>(offset), 360);
      // The first three frames are never accepted, so there is a history to compare with. The
      // motion is read before `offset` advances, at the centre of the bar just drawn; even the
      // last frame's offset of 390 is still within the view, at pixel 1030.
      if (frame >= 3 && (!expect_motion || std::abs(motion[0]) > 1)) return motion;
      offset += 10;
    }
    return std::nullopt;
  }

  // Must stay the first member: view_ and depth_ are created from its device, and members are
  // initialized in the order of their declaration.
  RenderedGame game_;
  d3d::Texture view_;
  d3d::Surface depth_;
  std::vector<d3d::VertexBuffer> walls_;
  d3d::VertexBuffer bar_{};
};

// TEST_F needs a fixture that can be built without arguments, so each setting gets its own class.
class ObjectMotionTest : public UpscaleTest {
 protected:
  ObjectMotionTest() : UpscaleTest(true) {}
};

class CameraMotionOnlyTest : public UpscaleTest {
 protected:
  CameraMotionOnlyTest() : UpscaleTest(false) {}
};

// The motion leads from a pixel to where its content was in the frame before, hence the minus
// sign. Pixel 200 lies left of the bar's whole path and shows the still wall.
TEST_F(ObjectMotionTest, AnObjectMovedTenPixelsRightPointsTenPixelsBack) {
  const std::optional<std::array<float, 2>> bar = BarMotionOnceDrawn(true);
  ASSERT_TRUE(bar) << game_.log.Text();
  EXPECT_NEAR((*bar)[0], -10, 0.1);
  EXPECT_NEAR((*bar)[1], 0, 0.1);
  const std::array<float, 2> wall = MotionAt(200, 360);
  EXPECT_NEAR(wall[0], 0, 0.01);
  EXPECT_TRUE(game_.log.Contains("[kestrane] antialiasing: FSR 3.1 Native AA (AMD FSR 3.1 at the "
                                 "render resolution), with the motion of objects that move on "
                                 "their own"))
      << game_.log.Text();
  EXPECT_TRUE(game_.log.Contains("; object motion (D48), per application: "));
}

// The same moving bar as above, but its shift is in its own constants and not in the walls', so
// the motion at its pixel must be zero.
TEST_F(CameraMotionOnlyTest, WithoutObjectMotionOnlyTheCamerasRemains) {
  const std::optional<std::array<float, 2>> bar = BarMotionOnceDrawn(false);
  ASSERT_TRUE(bar) << game_.log.Text();
  EXPECT_NEAR((*bar)[0], 0, 0.01);
  EXPECT_TRUE(game_.log.Contains(", with the camera's motion only")) << game_.log.Text();
}

TEST_F(ObjectMotionTest, AFailingDispatchIsLoggedOnceAndTheFramesGoOn) {
  const platform::Library library = platform::Library::Load(
      platform::ExecutableFolder() / platform::LibraryFileName(kestrane::kFidelityFxLibrary));
  const auto find = library.Find<FidelityFxDoubleState>("FidelityFxDoubleState");
  ASSERT_TRUE(find);
  // This is the state inside the library's own copy in the process, so a change here reaches the
  // dispatches that the renderer makes.
  FidelityFxState& state = *find();
  game_.DrawCompleteFrame([&] { DrawFrame(0); });
  // Taking the statistics also starts them afresh; the zero expected at the end covers just the
  // failing frames.
  ASSERT_GT(game_.core().upscaler.TakeStatistics().applied, 0u) << game_.log.Text();

  state.dispatch_result = 7;
  for (int frame = 1; frame <= 4; ++frame) {
    // The bar jumps to pixels 740, 840, 940 and 1040. Red there and blue at 640 show that each
    // view holds the current frame and not an older one.
    const float offset = 100.0f * static_cast<float>(frame);
    game_.DrawCompleteFrame([&] { DrawFrame(offset); });
    const Picture view = game_.Read(view_);
    EXPECT_EQ(view.At(640 + static_cast<uint32_t>(offset), 360), kRed) << frame;
    EXPECT_EQ(view.At(640, 360), kBlue) << frame;
  }
  // The state belongs to the library and not to the fixture, so it is put back for whatever uses
  // the library next.
  state.dispatch_result = kestrane::ffx::kOk;
  EXPECT_EQ(game_.core().upscaler.TakeStatistics().applied, 0u);
  EXPECT_EQ(game_.log.Count("[kestrane] FSR 3.1 Native AA: the upscale failed; the scene is not "
                            "antialiased"),
            1)
      << game_.log.Text();
}

}  // namespace
}  // namespace test
