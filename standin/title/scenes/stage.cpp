// The default scene: a song being played. Its frame is built as the game's is: a shadow pass, the
// 3D view in tiles, the scene resolve, and then the HUD.
#include "qor/system/achievement_manager.h"
#include "qor/system/kernel_state.h"
#include "standin/title/scene.h"
#include "standin/title/stage/highway.h"
#include "standin/title/stage/hud.h"
#include "standin/title/stage/venue.h"

namespace sample {
namespace {

constexpr uint32_t kSoundCheckAchievement = 1;

// The horizon lies above the middle of the screen.
constexpr Frustum kView = {-0.8f, 0.8f, -0.58f, 0.32f, 1, 100};
constexpr d3d::Color kDarkness = {0.01f, 0.01f, 0.03f, 1};

constexpr uint32_t kWidth = 1280, kHeight = 720, kTileHeight = 240;
// Three tiles of 240 rows make up the 720, so the colour and depth targets need only be one tile
// high.
constexpr d3d::Rect kTiles[] = {{0, 0, kWidth, kTileHeight},
                                {0, kTileHeight, kWidth, 2 * kTileHeight},
                                {0, 2 * kTileHeight, kWidth, kHeight}};

class StageScene final : public Scene {
 public:
  explicit StageScene(Engine& engine)
      : engine_(engine),
        device_(engine.device()),
        tile_color_(device_.CreateRenderTarget({kWidth, kTileHeight, {}, /*edram_base=*/0})),
        tile_depth_(device_.CreateDepthStencil({kWidth, kTileHeight})),
        view_(device_.CreateTexture({kWidth, kHeight})),
        textures_(device_),
        painter_(device_),
        venue_(device_, textures_),
        highway_(device_, textures_, stage::LoadHighwayLayout(engine.scripts())),
        layer_(engine) {
    engine.scripts().BuildHud();
    qor::system::kernel_state()->achievements().Unlock(kSoundCheckAchievement);
  }

  void Draw(const Frame& frame) override {
    // The job holds references to this call's frame and to the scene, so it must end before Draw
    // returns. Finish also has to come before the first use of venue_ below, since the job moves
    // it.
    engine_.jobs().Queue([&] { venue_.MoveTo(frame.seconds); });
    engine_.StepSong();
    engine_.jobs().Finish();
    painter_.DrawShadowMap(venue_.shadow_casters());
    DrawView(frame.seconds);
    ShowView();
    stage::DrawHud(layer_, frame.seconds);
    device_.EndFrame();
  }

 private:
  void DrawView(double seconds) {
    device_.SetTargets(tile_color_, tile_depth_);
    device_.BeginTiling(kTiles, kDarkness);
    // kView is 1.6 by 0.9, the same shape as 1280 by 720, so the picture is not stretched.
    painter_.SetView({engine_.Projection(kView)}, venue_.Lamps());
    venue_.Draw(painter_);
    highway_.Draw(painter_, seconds);
    // Resolves the tiles into view_, which ShowView then draws as a texture.
    device_.EndTiling(view_, {}, d3d::kSceneResolveSite);
  }

  void ShowView() {
    constexpr uint32_t kUntinted = 0xFFFFFFFF;
    device_.SetTargets(device_.back_buffer());
    layer_.Begin(view_);
    // The quad covers the whole back buffer without blending, so no clear is needed first; the HUD
    // then goes on top.
    device_.Set(d3d::kOpaque);
    layer_.DrawSprite(Quad(kWholeScreen, kUntinted));
  }

  Engine& engine_;
  d3d::Device& device_;
  d3d::Surface tile_color_;
  d3d::Surface tile_depth_;
  d3d::Texture view_;
  // Members are built in the order declared here, whatever the constructor's list says. venue_ and
  // highway_ take textures_, so it must stay above them.
  stage::Textures textures_;
  stage::Painter painter_;
  stage::Venue venue_;
  stage::Highway highway_;
  Layer2D layer_;
};

}  // namespace

std::unique_ptr<Scene> CreateStageScene(Engine& engine) {
  return std::make_unique<StageScene>(engine);
}

}  // namespace sample
