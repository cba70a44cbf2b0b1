// A text style with its colour, for pages that set many short lines beside each other.
#pragma once

#include <string>
#include <string_view>

#include "launcher/ui/colors.h"
#include "launcher/ui/typography.h"

namespace launcher {

struct Pen {
  TextStyle style;
  ImU32 color = color::kText;

  Pen In(ImU32 other_color) const { return {style, other_color}; }
  float Height() const { return TextLineHeight(style); }
  float Width(std::string_view text) const { return TextWidth(style, text); }
  std::string Fit(std::string_view text, float width) const {
    return ElideText(style, text, width);
  }

  // `top` is on the line's top edge: at its left end, middle or right end, by `align`. Returns the
  // text's width.
  float Draw(ImVec2 top, std::string_view text, float align = kAlignLeft) const {
    const float width = Width(text);
    DrawText(style, {top.x - width * align, top.y}, color, text);
    return width;
  }
  // The same for a point halfway down the line.
  float DrawMiddle(ImVec2 middle, std::string_view text, float align = kAlignLeft) const {
    return Draw({middle.x, middle.y - Height() / 2}, text, align);
  }
  // Left-aligned, and shortened to end before `right`.
  float DrawUpTo(ImVec2 top, float right, std::string_view text) const {
    return Draw(top, Fit(text, right - top.x));
  }
};

}  // namespace launcher
