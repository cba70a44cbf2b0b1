// A song for a singer: the pitch to sing and the singer's own, under the red veil of a failing
// band.
#include <array>
#include <cmath>

#include "standin/title/layer_2d.h"
#include "standin/title/scene.h"

namespace sample {
namespace {

constexpr Box kHighway = {80, 80, 1200, 280};
constexpr float kMarkerX = 360;
constexpr uint32_t kHighwayColor = 0xFF382820;
constexpr uint32_t kGuideColor = 0xFFFF8B3E;
constexpr uint32_t kSingerColor = 0xFF4CC93C;
constexpr uint32_t kFailingColor = 0x302020FF;

using Curve = std::array<Point2D, 128>;

// The melody from the highway's left edge to `right`, a little off by `error`.
Curve Melody(double seconds, float right, float error) {
  constexpr double kPixelsPerSecond = 240, kPixelsPerRadian = 90;
  constexpr float kMiddle = (kHighway.top + kHighway.bottom) / 2, kRange = 60;
  Curve curve;
  for (size_t i = 0; i < curve.size(); ++i) {
    const float x = std::lerp(kHighway.left, right, static_cast<float>(i) / (curve.size() - 1));
    const double phase = (x + seconds * kPixelsPerSecond) / kPixelsPerRadian;
    curve[i] = {
        x, static_cast<float>(kMiddle + kRange * std::sin(phase) + error * std::sin(5 * phase))};
  }
  return curve;
}

class VocalsScene final : public Scene {
 public:
  explicit VocalsScene(Engine& engine) : engine_(engine), layer_(engine) {}

  void Draw(const Frame& frame) override {
    constexpr float kSingerError = 10;
    engine_.StepSong();
    engine_.device().Clear({0.03f, 0.03f, 0.08f, 1});
    layer_.Begin();
    layer_.DrawSongHud(Quad(kHighway, kHighwayColor));
    layer_.DrawPitchGuide(Melody(frame.seconds, kHighway.right, 0), kGuideColor);
    layer_.DrawVocalWave(Melody(frame.seconds, kMarkerX, kSingerError), kMarkerX, kSingerColor);
    layer_.DrawSprite(Quad(kWholeScreen, kFailingColor));
    engine_.device().EndFrame();
  }

 private:
  Engine& engine_;
  Layer2D layer_;
};

}  // namespace

std::unique_ptr<Scene> CreateVocalsScene(Engine& engine) {
  return std::make_unique<VocalsScene>(engine);
}

}  // namespace sample
