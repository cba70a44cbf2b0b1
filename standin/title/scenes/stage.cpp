// The default scene: a song being played, with notes that scroll down a highway under a HUD.
#include <cmath>
#include <vector>

#include "qor/system/achievement_manager.h"
#include "qor/system/kernel_state.h"
#include "standin/title/layer_2d.h"
#include "standin/title/scene.h"

namespace sample {
namespace {

constexpr uint32_t kSoundCheckAchievement = 1;

constexpr d3d::Color kBackdrop = {0.03f, 0.03f, 0.08f, 1};
constexpr Frustum kView = {-0.8f, 0.8f, -0.7f, 0.2f, 1, 100};
constexpr uint32_t kLaneColors[] = {0xFF4CC93C, 0xFF4D48E5, 0xFF3CD7F5, 0xFFFF8B3E, 0xFF3C8AFF};
constexpr int kLanes = std::size(kLaneColors);
constexpr uint32_t kHighwayColor = 0xFF382820;

// In the view's units: the highway lies below the eye and runs away from it.
constexpr float kHighwayY = -3.5f;
constexpr float kStrikeZ = 6;
constexpr float kHorizonZ = 30;
constexpr float kNoteSpacing = 1.5f;
constexpr double kUnitsPerSecond = 8;

constexpr Box kProgressBar = {40, 40, 340, 56};
constexpr double kSongSeconds = 60;

constexpr char kVertexSource[] = R"(
  vfetch_full r1.xyz1, r0.x, vf95, DataFormat=FMT_32_32_32_FLOAT, Stride=4
  vfetch_mini r2, DataFormat=FMT_8_8_8_8, Offset=3
  dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2; dp4 oPos.w, r1, c3
  mov o0, r2
)";
constexpr char kPixelSource[] = "mov oC0, r0";

struct Vertex {
  float x, y, z;
  uint32_t color;
};

void AddFlatQuad(std::vector<Vertex>& quads, float x, float half_width, float near_z, float far_z,
                 uint32_t color) {
  quads.insert(quads.end(), {{x - half_width, kHighwayY, far_z, color},
                             {x + half_width, kHighwayY, far_z, color},
                             {x + half_width, kHighwayY, near_z, color},
                             {x - half_width, kHighwayY, near_z, color}});
}

std::vector<Vertex> HighwayAt(double seconds) {
  constexpr float kNoteHalfWidth = 0.4f, kNoteLength = 0.5f;
  std::vector<Vertex> quads;
  AddFlatQuad(quads, 0, kLanes / 2.0f, kView.near_z, kHorizonZ, kHighwayColor);
  const double travelled = seconds * kUnitsPerSecond;
  for (auto note = static_cast<int64_t>(std::ceil(travelled / kNoteSpacing));; ++note) {
    const auto z =
        static_cast<float>(kStrikeZ + static_cast<double>(note) * kNoteSpacing - travelled);
    if (z + kNoteLength > kHorizonZ) return quads;
    const int lane = (note * 2 + note / 3) % kLanes;
    AddFlatQuad(quads, static_cast<float>(lane - kLanes / 2), kNoteHalfWidth, z, z + kNoteLength,
                kLaneColors[lane]);
  }
}

class StageScene final : public Scene {
 public:
  explicit StageScene(Engine& engine)
      : engine_(engine),
        device_(engine.device()),
        layer_(engine),
        vertex_shader_(device_.CreateVertexShader(kVertexSource)),
        pixel_shader_(device_.CreatePixelShader(kPixelSource)) {
    qor::system::kernel_state()->achievements().Unlock(kSoundCheckAchievement);
  }

  void Draw(const Frame& frame) override {
    engine_.StepSong();
    device_.Clear(kBackdrop);
    device_.SetShaders(vertex_shader_, pixel_shader_);
    device_.SetVertexConstants(0, engine_.Projection(kView));
    device_.DrawUP(d3d::Primitive::kQuadList, HighwayAt(frame.seconds));
    DrawHud(frame);
    device_.EndFrame();
  }

 private:
  void DrawHud(const Frame& frame) {
    Box played = kProgressBar;
    const double progress = std::fmod(frame.seconds / kSongSeconds, 1);
    played.right = std::lerp(played.left, played.right, static_cast<float>(progress));
    layer_.Begin();
    layer_.DrawSprite(Quad(kProgressBar, kHighwayColor));
    layer_.DrawSongHud(Quad(played, kLaneColors[0]));
  }

  Engine& engine_;
  d3d::Device& device_;
  Layer2D layer_;
  d3d::VertexShader vertex_shader_;
  d3d::PixelShader pixel_shader_;
};

}  // namespace

std::unique_ptr<Scene> CreateStageScene(Engine& engine) {
  return std::make_unique<StageScene>(engine);
}

}  // namespace sample
