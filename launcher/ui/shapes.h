// Pixel-snapped rectangles, dots and progress indicators.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace launcher {

void FillRect(const ImRect& rect, ImU32 color, float rounding = 0, ImDrawFlags corners = 0);

// An outline that lies inside the rectangle.
void StrokeRect(const ImRect& rect, ImU32 color, float rounding = 0, float thickness = 1);

// A filled rectangle with a hairline outline: the body of every card, panel and dialog.
void DrawPanel(const ImRect& rect, ImU32 fill, float rounding);

// A hairline from `pos` to the right.
void DrawRule(ImVec2 pos, float width);
// The dash pattern runs on around the corners.
void DrawDashedRect(const ImRect& rect, ImU32 color, float rounding, float dash, float gap);

void FillCircle(ImVec2 center, float radius, ImU32 color, int segments = 32);

void DrawProgressBar(const ImRect& rect, float fraction, ImU32 track, ImU32 fill);

// The arc starts at the top and runs clockwise.
void DrawProgressRing(ImVec2 center, float radius, float thickness, float fraction, ImU32 track,
                      ImU32 fill);

// An accent arc that circles a grey ring. It turns only while the App is busy.
void DrawSpinner(ImVec2 center, float radius, float thickness);

}  // namespace launcher
