#pragma once

// The preview's picture of the note highway as textured quads: the surface in perspective as the
// shape options make it, five strings, two rails, beat lines every half second, the strike bar with
// five frets, and a bar of nine notes scrolling toward the player. The model is 560 units tall with
// the strike line 515 units down; the far end lies F (the curve's far distance) above it, times the
// scale. The launcher draws the quads with ImGui; the UI thread builds them every frame.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "launcher/highway/highway_texture.h"

namespace launcher::highway {

// How the highway looks; see CurrentPreviewLook.
struct PreviewLook {
  double scale = 1;
  double length = 1;
  double perspective = 1;
  bool keep_speed = false;
  bool dark = false;
  float opacity = 1;
  float brightness = 1;  // The share of a picture's brightness that is drawn.
};

inline constexpr int kCurveSteps = 1024;
inline constexpr double kStrikeWidth = 512;  // The highway's width at the strike line, in units.

// The depth curve that stands for the game's perspective.
struct HighwayCurve {
  // r[0] = 0 at the far end, r[kCurveSteps] = 1 at the strike line; index k is time step k of
  // kCurveSteps equal steps from the far end to the strike line.
  std::array<double, kCurveSteps + 1> r{};
  double far_distance = 0;  // How far the far end lies above the strike line, before the scale.
  double far_width = 0;
  double length = 1;       // The length the curve was made for.
  double speed_ratio = 1;  // The scrolling speed that keeps the note speed: 1 at perspective 1.

  // The depth at a fractional time step, clamped to the table.
  double Depth(double step) const;
};

HighwayCurve BuildHighwayCurve(double perspective, double length);

// Remembers the curve of the last look, since a curve costs a thousand powers. Shortens a long
// highway until its far end fits above the picture.
class HighwayCurveCache {
 public:
  const HighwayCurve& For(const PreviewLook& look);

 private:
  HighwayCurve curve_;
  double perspective_ = -1;
  double length_ = -1;
  double scale_ = -1;
};

struct ScenePoint {
  float x = 0;
  float y = 0;
};

// Corners and texture coordinates go clockwise from the top left (the far left).
struct SceneQuad {
  TextureHandle texture = 0;
  std::array<ScenePoint, 4> corners;
  std::array<ScenePoint, 4> uv;
  uint32_t color = 0;  // 0xAABBGGRR.
};

struct SceneRect {
  ScenePoint min;
  ScenePoint max;
};

// What the scene is drawn from. `slots` are the preview's; `picture` replaces the surface of slot
// 0 when it is not 0.
struct SceneInput {
  SceneRect rect;
  std::span<const HighwayTexture> slots;
  TextureHandle picture = 0;
  PreviewLook look;
  double time = 0;  // Seconds of the UI's running clock.
};

// Far to near, in drawing order; quads without a texture are left out.
void BuildHighwayScene(const SceneInput& input, const HighwayCurve& curve,
                       std::vector<SceneQuad>& quads);

// The surface's colour: black for the dark style, else the picture's brightness; alpha the opacity.
uint32_t SurfaceTint(const PreviewLook& look, bool picture);

// The share of a picture's brightness `brightness` (0 black to 1 white) that a darkening setting
// ("off", "auto" or a percentage) leaves.
float DarkeningFactor(std::string_view darkening, float brightness);

}  // namespace launcher::highway
