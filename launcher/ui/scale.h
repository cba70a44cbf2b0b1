// The UI scale, which turns design pixels into screen pixels, and snapping to whole pixels.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

namespace launcher {

// The scale at which the design fills a window of this many pixels.
float UiScaleForWindow(ImVec2 pixels);

void SetUiScale(float scale);
float UiScale();

inline float Scaled(float length) {
  return length * UiScale();
}

inline ImVec2 Scaled(float x, float y) {
  return ImVec2(x, y) * UiScale();
}

inline float Snap(float v) {
  return std::floor(v + 0.5f);
}

inline ImVec2 Snap(ImVec2 point) {
  return {Snap(point.x), Snap(point.y)};
}

inline ImRect Snap(const ImRect& rect) {
  return {Snap(rect.Min), Snap(rect.Max)};
}

// A line's thickness in whole screen pixels, at least one.
inline float LinePixels(float thickness = 1) {
  return ImMax(Snap(Scaled(thickness)), 1.f);
}

// The rectangle grown on every side by design pixels; negative ones shrink it.
inline ImRect Grown(const ImRect& rect, float x, float y) {
  return {rect.Min - Scaled(x, y), rect.Max + Scaled(x, y)};
}

inline ImRect Grown(const ImRect& rect, float all) {
  return Grown(rect, all, all);
}

}  // namespace launcher
