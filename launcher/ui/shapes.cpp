/*
 * Appends shapes to the draw list of the current ImGui window, so a window must be open when they
 * are called, and later calls paint over earlier ones. Positions and rectangles arrive in screen
 * pixels, while radii, roundings, dash lengths and thicknesses arrive in design pixels and are
 * scaled here. Rectangles are snapped to whole pixels for crisp edges; circles and arcs stay where
 * they are put, so that they turn and grow smoothly.
 */
#include "launcher/ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "launcher/ui/colors.h"
#include "launcher/ui/scale.h"

namespace launcher {
namespace {

constexpr float kFullTurn = 2 * IM_PI;

void StrokeArc(ImVec2 center, float radius, float from, float to, int segments, ImU32 color,
               float thickness, ImDrawFlags flags = ImDrawFlags_None) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PathArcTo(center, Scaled(radius), from, to, segments);
  list->PathStroke(color, flags, Scaled(thickness));
}

// Borrows the draw list's path to let ImGui work out the rounded corners, then copies the points
// and clears the path, so that nothing is drawn and the next shape starts empty. The first point
// is repeated at the end to give the closing side a segment of its own.
std::vector<ImVec2> ClosedOutline(const ImRect& rect, float rounding) {
  // Puts the outline on pixel centres, where a line one pixel thick covers whole pixels.
  constexpr ImVec2 kHalfPixel{0.5f, 0.5f};
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PathRect(Snap(rect.Min) + kHalfPixel, Snap(rect.Max) - kHalfPixel, Scaled(rounding));
  std::vector<ImVec2> points(list->_Path.begin(), list->_Path.end());
  list->PathClear();
  points.push_back(points.front());
  return points;
}

}  // namespace

void FillRect(const ImRect& rect, ImU32 color, float rounding, ImDrawFlags corners) {
  ImGui::GetWindowDrawList()->AddRectFilled(Snap(rect.Min), Snap(rect.Max), color, Scaled(rounding),
                                            corners);
}

void StrokeRect(const ImRect& rect, ImU32 color, float rounding, float thickness) {
  const float pixels = LinePixels(thickness);
  const float inset = pixels / 2 - 0.5f;
  ImGui::GetWindowDrawList()->AddRect(
      Snap(rect.Min) + ImVec2(inset, inset), Snap(rect.Max) - ImVec2(inset + 1, inset + 1), color,
      std::max(Scaled(rounding) - inset, 0.f), ImDrawFlags_None, pixels);
}

void DrawPanel(const ImRect& rect, ImU32 fill, float rounding) {
  FillRect(rect, fill, rounding);
  StrokeRect(rect, color::kHairline, rounding);
}

void DrawRule(ImVec2 pos, float width) {
  FillRect({pos, pos + ImVec2(width, LinePixels())}, color::kHairline);
}

void DrawDashedRect(const ImRect& rect, ImU32 color, float rounding, float dash, float gap) {
  constexpr float kLeastStep = 0.01f;
  const float dash_length = Scaled(dash);
  const float period = Scaled(dash + gap);
  const std::vector<ImVec2> points = ClosedOutline(rect, rounding);

  float walked = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const ImVec2 start = points[i - 1];
    const ImVec2 segment = points[i] - start;
    const float length = std::hypot(segment.x, segment.y);
    // A segment without length never enters this loop, so the divisions by `length` below are
    // sound.
    for (float along = 0; along < length;) {
      // The distance walked since the first point sets the phase. With a dash of 6 and a gap of 4
      // at scale 1, a segment that starts at 8 is in the gap and skips 2 pixels to the next dash.
      const float phase = std::fmod(walked + along, period);
      const bool in_dash = phase < dash_length;
      const float step = std::min(length - along, (in_dash ? dash_length : period) - phase);
      if (in_dash) {
        ImGui::GetWindowDrawList()->AddLine(start + segment * (along / length),
                                            start + segment * ((along + step) / length), color,
                                            LinePixels());
      }
      // Rounding can leave a step of almost nothing at the border of dash and gap; the least step
      // keeps the loop moving.
      along += std::max(step, kLeastStep);
    }
    walked += length;
  }
}

void FillCircle(ImVec2 center, float radius, ImU32 color, int segments) {
  ImGui::GetWindowDrawList()->AddCircleFilled(center, Scaled(radius), color, segments);
}

void DrawProgressBar(const ImRect& rect, float fraction, ImU32 track, ImU32 fill) {
  constexpr float kComplete = 0.999f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float radius = rect.GetHeight() / 2;
  list->AddRectFilled(Snap(rect.Min), Snap(rect.Max), track, radius);
  // Written this way round, the test also turns away NaN.
  if (!(fraction > 0)) return;

  // The fill's right end stays square until the bar is as good as full, when it takes the track's
  // round corners. A fraction of 0.25 in a bar 200 pixels wide ends 50 pixels in.
  const ImVec2 end(rect.Min.x + rect.GetWidth() * std::min(fraction, 1.f), rect.Max.y);
  list->AddRectFilled(
      Snap(rect.Min), Snap(end), fill, radius,
      fraction >= kComplete ? ImDrawFlags_RoundCornersAll : ImDrawFlags_RoundCornersLeft);
}

void DrawProgressRing(ImVec2 center, float radius, float thickness, float fraction, ImU32 track,
                      ImU32 fill) {
  constexpr int kSegments = 64;
  constexpr int kLeastSegments = 8;
  constexpr float kTop = -IM_PI / 2;
  StrokeArc(center, radius, 0, kFullTurn, kSegments, track, thickness, ImDrawFlags_Closed);
  if (!(fraction > 0)) return;

  fraction = std::min(fraction, 1.f);
  // Segments shrink with the arc, but a short one keeps enough to look round: 0.05 would give 3
  // and gets 8.
  StrokeArc(center, radius, kTop, kTop + kFullTurn * fraction,
            std::max(static_cast<int>(kSegments * fraction), kLeastSegments), fill, thickness);
}

void DrawSpinner(ImVec2 center, float radius, float thickness) {
  constexpr ImU32 kRingColor = 0xff302a2a;
  constexpr int kSegments = 48;
  constexpr double kRadiansPerSecond = 5;
  constexpr float kArcRadians = 1.9f;
  // The angle comes from the clock alone, so no state is kept between frames. The remainder is
  // taken in double, before a long running time could cost the float its precision.
  const auto start = static_cast<float>(std::fmod(kRadiansPerSecond * ImGui::GetTime(), kFullTurn));
  // AddCircle draws half a pixel inside its radius; the added half puts the ring under the arc.
  ImGui::GetWindowDrawList()->AddCircle(center, Scaled(radius) + 0.5f, kRingColor, kSegments,
                                        Scaled(thickness));
  StrokeArc(center, radius, start, start + kArcRadians, kSegments / 2, color::kAccent, thickness);
}

}  // namespace launcher
