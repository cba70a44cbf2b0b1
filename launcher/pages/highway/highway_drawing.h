#pragma once

// Draws the highway preview into a rectangle of the current window: a gradient, and over it the
// scene of launcher/highway/highway_scene.h once the preview's textures are made.

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "launcher/highway/highway_preview.h"
#include "launcher/highway/highway_scene.h"

namespace launcher {

class HighwayPreviewDrawing {
 public:
  // `picture` replaces the game's surface when it is not 0. `time` is in seconds.
  void DrawHighwayPreview(const ImRect& rect, const highway::HighwayPreview& preview,
                          highway::TextureHandle picture, const highway::PreviewLook& look,
                          double time);

 private:
  highway::HighwayCurveCache curves_;
  std::vector<highway::SceneQuad> quads_;  // Reused from frame to frame.
};

}  // namespace launcher
