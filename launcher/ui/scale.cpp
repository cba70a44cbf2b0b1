#include "launcher/ui/scale.h"

#include <algorithm>

namespace launcher {
namespace {

constexpr ImVec2 kDesignSize{1200, 760};
// Coarse steps, so that dragging a window's edge does not rasterise every glyph and icon anew for
// each pixel of the way.
constexpr float kStepsPerUnit = 40;
constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 4;

float ui_scale = 1;

}  // namespace

float UiScaleForWindow(ImVec2 pixels) {
  const float fit = std::min(pixels.x / kDesignSize.x, pixels.y / kDesignSize.y);
  return std::clamp(std::round(fit * kStepsPerUnit) / kStepsPerUnit, kMinScale, kMaxScale);
}

void SetUiScale(float scale) {
  ui_scale = scale;
}

float UiScale() {
  return ui_scale;
}

}  // namespace launcher
