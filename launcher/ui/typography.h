// Measuring, drawing, wrapping and shortening UTF-8 text in the launcher's fonts.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>

#include "launcher/ui/fonts.h"

namespace launcher {

struct TextStyle {
  Font font = Font::kRegular;
  float size = 16;           // The em, in design pixels.
  float letter_spacing = 0;  // Added after every character, in ems.
};

// Where a line sits in the width that it is wrapped to.
inline constexpr float kAlignLeft = 0;
inline constexpr float kAlignCenter = 0.5f;
inline constexpr float kAlignRight = 1;

// The style's natural line, in screen pixels.
float TextLineHeight(const TextStyle& style);

float TextWidth(const TextStyle& style, std::string_view text);

// {TextWidth, TextLineHeight}.
ImVec2 MeasureText(const TextStyle& style, std::string_view text);

// One line with its top left at `pos`, centred in `line_height` screen pixels (0: its own line).
void DrawText(const TextStyle& style, ImVec2 pos, ImU32 color, std::string_view text,
              float line_height = 0);

// One line in the middle of `rect`, both ways.
void DrawCenteredText(const TextStyle& style, const ImRect& rect, ImU32 color,
                      std::string_view text);

// Text broken into lines of at most `wrap_width` screen pixels, `line_spacing` ems apart. Returns
// its height.
float DrawWrappedText(const TextStyle& style, ImVec2 pos, float wrap_width, float line_spacing,
                      ImU32 color, std::string_view text, float align = kAlignLeft);

// The height that DrawWrappedText would return, without drawing.
float WrappedTextHeight(const TextStyle& style, float wrap_width, float line_spacing,
                        std::string_view text);

// The text itself, or as much of it as fits `max_width` screen pixels with "…" after it.
std::string ElideText(const TextStyle& style, std::string_view text, float max_width);

// The same with "…" in the middle, as suits a path.
std::string ElideMiddle(const TextStyle& style, std::string_view text, float max_width);

std::string ToUpperUtf8(std::string_view text);

// Makes the style ImGui's current font, for its own text input. Pair with ImGui::PopFont().
void PushTextStyle(const TextStyle& style);

}  // namespace launcher
