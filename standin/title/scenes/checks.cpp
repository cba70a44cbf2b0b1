// The smallest scenes that put something in the window, for checking the renderer's way there.
#include <array>

#include "standin/title/d3d/command_buffer.h"
#include "standin/title/scene.h"
#include "standin/title/shader_sources.h"

namespace sample {
namespace {

constexpr d3d::Color kBackground = {0, 0, 1, 1};

// An orange triangle on blue, its tip at the top and to the left of the middle.
class TriangleScene final : public Scene {
 public:
  explicit TriangleScene(d3d::Device& device) : device_(device) {
    using namespace shader_sources;
    device_.SetShaders(device_.CreateVertexShader(Assembled(kTriangleVertexSource)),
                       device_.CreatePixelShader(Assembled(kFlatPixelSource)));
    device_.SetPixelConstants(0, {1, 0.4f, 0, 1});
  }

  void Draw(const Frame& /*frame*/) override {
    constexpr std::array<float, 2> kCorners[] = {{-0.25f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    device_.Clear(kBackground);
    device_.DrawUP(d3d::Primitive::kTriangleList, kCorners);
    device_.EndFrame();
  }

 private:
  d3d::Device& device_;
};

// One blue frame, which waits for a swap that the GPU never gets.
class WithheldSwapScene final : public Scene {
 public:
  explicit WithheldSwapScene(d3d::Device& device) : device_(device) {}

  void Draw(const Frame& frame) override {
    if (frame.index != 0) return;
    d3d::NoteSwapWritten();
    device_.Clear(kBackground);
    device_.EndFrame();
  }

 private:
  d3d::Device& device_;
};

}  // namespace

std::unique_ptr<Scene> CreateTriangleScene(Engine& engine) {
  return std::make_unique<TriangleScene>(engine.device());
}

// The triangle, through a gamma table that turns it into its negative.
std::unique_ptr<Scene> CreateInvertedGammaScene(Engine& engine) {
  constexpr uint32_t kEveryChannel = 1 << 20 | 1 << 10 | 1;
  qor::system::GammaRamp ramp;
  for (uint32_t input = 0; input < ramp.table.size(); ++input) {
    ramp.table[input] = (1023 - input * 1023 / 255) * kEveryChannel;
  }
  engine.device().SetGammaRamp(ramp);
  return CreateTriangleScene(engine);
}

std::unique_ptr<Scene> CreateWithheldSwapScene(Engine& engine) {
  return std::make_unique<WithheldSwapScene>(engine.device());
}

}  // namespace sample
