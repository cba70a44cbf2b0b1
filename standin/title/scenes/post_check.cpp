// A 3D view for checking the renderer's post-processing: flat colours, so that every shade in the
// picture comes from it. A grey wall meets a grey floor in a crease at the height of the screen's
// y = 493, a white triangle hangs before the wall with its long side from (573, 27) to (107, 333),
// and a glow is added over the crease from x = 773 to 1173. After the scene resolve the HUD draws
// a white line one pixel high at y = 600 from x = 100 to 1180, and a white triangle within
// (900, 60)-(1100, 260).
#include <array>

#include "standin/title/d3d/render_states.h"
#include "standin/title/layer_2d.h"
#include "standin/title/scene.h"
#include "standin/title/shader_sources.h"

namespace sample {
namespace {

constexpr Frustum kView = {-0.8f, 0.8f, -0.45f, 0.45f, 1, 100};
constexpr uint32_t kWidth = 1280, kHeight = 720, kTileHeight = 240;
constexpr d3d::Rect kTiles[] = {{0, 0, kWidth, kTileHeight},
                                {0, kTileHeight, kWidth, 2 * kTileHeight},
                                {0, 2 * kTileHeight, kWidth, kHeight}};
constexpr d3d::Color kBlack = {0, 0, 0, 1};

using Position = std::array<float, 3>;
using Quad3D = std::array<Position, 6>;

// Two triangles, from four corners given clockwise.
constexpr Quad3D Quad(Position a, Position b, Position c, Position d) {
  return {a, b, c, a, c, d};
}

constexpr float kWallZ = 6, kFloorY = -1;
constexpr Quad3D kWall =
    Quad({-5, 3, kWallZ}, {5, 3, kWallZ}, {5, kFloorY, kWallZ}, {-5, kFloorY, kWallZ});
constexpr Quad3D kFloor =
    Quad({-5, kFloorY, kWallZ}, {5, kFloorY, kWallZ}, {5, kFloorY, 1.5f}, {-5, kFloorY, 1.5f});
constexpr std::array<Position, 3> kTriangle = {
    {{-4, 2.5f, 5.9f}, {-0.5f, 2.5f, 5.9f}, {-4, 0.2f, 5.9f}}};
constexpr Quad3D kGlow =
    Quad({1, 0.2f, 5.95f}, {4, 0.2f, 5.95f}, {4, kFloorY, 5.95f}, {1, kFloorY, 5.95f});

constexpr uint32_t kWhite = 0xFFFFFFFF;

class PostCheckScene final : public Scene {
 public:
  explicit PostCheckScene(Engine& engine)
      : engine_(engine),
        device_(engine.device()),
        tile_color_(device_.CreateRenderTarget({kWidth, kTileHeight, {}, /*edram_base=*/0})),
        tile_depth_(device_.CreateDepthStencil({kWidth, kTileHeight})),
        view_(device_.CreateTexture({kWidth, kHeight})),
        vertex_shader_(device_.CreateVertexShader(
            shader_sources::Assembled(shader_sources::kViewVertexSource))),
        pixel_shader_(
            device_.CreatePixelShader(shader_sources::Assembled(shader_sources::kFlatPixelSource))),
        layer_(engine) {}

  void Draw(const Frame& /*frame*/) override {
    DrawView();
    DrawHud();
    device_.EndFrame();
  }

 private:
  void DrawView() {
    device_.SetTargets(tile_color_, tile_depth_);
    device_.BeginTiling(kTiles, kBlack);
    device_.SetShaders(vertex_shader_, pixel_shader_);
    device_.SetVertexConstants(0, engine_.Projection(kView));
    device_.Set(d3d::kNoCulling);
    device_.Set(d3d::kDepthTest);
    device_.Set(d3d::kOpaque);
    DrawFlat(kWall, {0.5f, 0.5f, 0.5f, 1});
    DrawFlat(kFloor, {0.5f, 0.5f, 0.5f, 1});
    DrawFlat(kTriangle, {1, 1, 1, 1});
    device_.Set(d3d::kDepthTestWithoutWrite);
    device_.Set(d3d::kAdditiveBlend);
    DrawFlat(kGlow, {0.3f, 0.3f, 0.3f, 1});
    device_.EndTiling(view_, {}, d3d::kSceneResolveSite);
  }

  template <size_t kCount>
  void DrawFlat(const std::array<Position, kCount>& corners, const d3d::Color& color) {
    device_.SetPixelConstants(0, color);
    device_.DrawUP(d3d::Primitive::kTriangleList, corners);
  }

  void DrawHud() {
    device_.SetTargets(device_.back_buffer());
    layer_.Begin(view_);
    device_.Set(d3d::kOpaque);
    layer_.DrawSprite(sample::Quad(kWholeScreen, kWhite));
    layer_.Begin();
    layer_.DrawSprite(sample::Quad({100, 600, 1180, 601}, kWhite));
    const Vertex2D triangle[] = {
        {900, 60, 0, 0, kWhite}, {1100, 60, 0, 0, kWhite}, {900, 260, 0, 0, kWhite}};
    layer_.DrawShape({}, triangle);
  }

  Engine& engine_;
  d3d::Device& device_;
  d3d::Surface tile_color_;
  d3d::Surface tile_depth_;
  d3d::Texture view_;
  d3d::VertexShader vertex_shader_;
  d3d::PixelShader pixel_shader_;
  Layer2D layer_;
};

}  // namespace

std::unique_ptr<Scene> CreatePostCheckScene(Engine& engine) {
  return std::make_unique<PostCheckScene>(engine);
}

}  // namespace sample
