#pragma once

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/draw/draw_rig.h"
#include "tests/support/draw/held_shaders.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {

namespace d3d = sample::d3d;
namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;
using d3d::Primitive;
using Point = std::array<float, 2>;  // In clip space.

// As texels and pixels.
inline constexpr uint32_t kRed = 0xFF0000FF;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFFFF0000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;

inline constexpr std::array<Point, 4> kWholeTarget = {{{-1, 1}, {1, 1}, {-1, -1}, {1, -1}}};
inline constexpr std::array<Point, 4> kLeftHalf = {{{-1, 1}, {0, 1}, {-1, -1}, {0, -1}}};

// Texture coordinates run from (0, 0) at the target's top left to (1, 1).
inline constexpr char kVertexSource[] = R"(
  vfetch_full r1.xy01, r0.x, vf0, DataFormat=FMT_32_32_FLOAT, Stride=2
  mov oPos, r1
  mad o0.xy01, r1, c200, c200.zw
)";
inline constexpr char kColorSource[] = "mov oC0, c0";
inline constexpr char kTextureSource[] = "tfetch2D r0, r0.xy, tf0; mov oC0, r0";

// Draws red until told otherwise.
class DrawTest : public test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (!HasFatalFailure()) Start({});
  }

  // A new run of the game, with the options as they are now.
  void Start(const test::DrawRig::Options& options) {
    rig_.reset();
    rig_.emplace(device(), options);
    UsePixelShader(kColorSource);
    game().SetVertexConstants(200, {0.5f, -0.5f, 0.5f, 0.5f});
    game().SetPixelConstants(0, {1, 0, 0, 1});
  }

  // Starts again on a render device that makes no shader while it is held.
  test::HeldShaders& StartHoldingShaders() {
    test::HeldShaders* held = nullptr;
    device().WrapRenderDevice([&](std::unique_ptr<gpu::Device> render_device) {
      auto wrapper = std::make_unique<test::HeldShaders>(std::move(render_device));
      held = wrapper.get();
      return wrapper;
    });
    Start({});
    return *held;
  }

  // The ways in which the record queue can reach the context.
  struct RecordingMode {
    const char* name;
    bool threaded;
    uint32_t delay;  // In commands.
  };
  static constexpr RecordingMode kRecordingModes[] = {
      {"at once", false, 0}, {"delayed by 2 commands", false, 2}, {"threaded", true, 0}};
  // Then Start, so that the new run records that way from its first command.
  void UseRecordingMode(const RecordingMode& mode) {
    queue().SetThreaded(mode.threaded);
    queue().SetDelay(mode.delay);
  }

  d3d::Device& game() { return rig_->d3d(); }
  DrawPath& path() { return rig_->path(); }

  void UsePixelShader(std::string_view source) {
    game().SetShaders(game().CreateVertexShader(kVertexSource), game().CreatePixelShader(source));
  }
  void DrawStrip(d3d::Elements points = kWholeTarget) {
    game().DrawUP(Primitive::kTriangleStrip, points);
  }
  d3d::Texture MakeTexture(uint32_t side, const std::vector<uint32_t>& texels) {
    return game().CreateTexture(
        {.width = side, .height = side, .filter = d3d::xenos::TextureFilter::kPoint}, texels);
  }

  // Both clear the targets for the next case.
  std::vector<uint32_t> TakePixels() {
    queue().Flush();
    const std::vector<uint8_t> bytes = context().ReadTexture(*rig_->targets[0]->texture);
    std::vector<uint32_t> pixels(bytes.size() / sizeof(uint32_t));
    std::memcpy(pixels.data(), bytes.data(), bytes.size());
    rig_->Clear();
    return pixels;
  }
  // A letter for each pixel, and a space between rows.
  std::string TakePicture() {
    const std::map<uint32_t, char> letters = {
        {0, '.'}, {kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}, {kWhite, 'W'}};
    const std::vector<uint32_t> pixels = TakePixels();
    std::string picture;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i != 0 && i % rig_->targets[0]->host_width == 0) picture += ' ';
      picture += letters.contains(pixels[i]) ? letters.at(pixels[i]) : '?';
    }
    return picture;
  }

  test::CapturedLog log_;
  std::optional<test::DrawRig> rig_;
};

}  // namespace kestrane
