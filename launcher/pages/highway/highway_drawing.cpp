/*
 * Paints the highway preview as a gradient and, once the textures are uploaded, as textured quads
 * that BuildHighwayScene computes for the given time. The geometry comes from a curve that the
 * cache supplies for the current look. The quads go to the current window's draw list in the order
 * they were built, so later ones cover earlier ones.
 */
#include "launcher/pages/highway/highway_drawing.h"

#include "launcher/pages/highway/highway_textures.h"

namespace launcher {
namespace {

constexpr ImU32 kBackgroundTop = IM_COL32(52, 30, 18, 255);
constexpr ImU32 kBackgroundBottom = IM_COL32(12, 10, 11, 255);

ImVec2 ToImVec(highway::ScenePoint point) {
  return {point.x, point.y};
}

}  // namespace

void HighwayPreviewDrawing::DrawHighwayPreview(const ImRect& rect,
                                               const highway::HighwayPreview& preview,
                                               highway::TextureHandle picture,
                                               const highway::PreviewLook& look, double time) {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // Intersecting keeps the scene inside the clip rectangle of an enclosing popup or scroll area
  // too, not just inside `rect`.
  list.PushClipRect(rect.Min, rect.Max, /*intersect_with_current_clip_rect=*/true);
  list.AddRectFilledMultiColor(rect.Min, rect.Max, kBackgroundTop, kBackgroundTop,
                               kBackgroundBottom, kBackgroundBottom);
  const highway::HighwayCurve& curve = curves_.For(look);
  if (preview.uploaded()) {
    // Clearing keeps the vector's capacity, so a scene of steady size needs no new allocation.
    quads_.clear();
    highway::BuildHighwayScene({.rect = {{rect.Min.x, rect.Min.y}, {rect.Max.x, rect.Max.y}},
                                .slots = preview.slots(),
                                .picture = picture,
                                .look = look,
                                .time = time},
                               curve, quads_);
    for (const highway::SceneQuad& quad : quads_) {
      list.AddImageQuad(ToImTexture(quad.texture), ToImVec(quad.corners[0]),
                        ToImVec(quad.corners[1]), ToImVec(quad.corners[2]),
                        ToImVec(quad.corners[3]), ToImVec(quad.uv[0]), ToImVec(quad.uv[1]),
                        ToImVec(quad.uv[2]), ToImVec(quad.uv[3]), quad.color);
    }
  }
  list.PopClipRect();
}

}  // namespace launcher
