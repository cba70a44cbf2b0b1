#pragma once

// The column down the left of the install page, and the blocks that its steps stack in it. Each
// block is drawn at `y` and moves `y` below itself.

#include <string_view>

#include "launcher/ui/kit.h"

namespace launcher {

struct InstallColumn {
  static constexpr TextStyle kLabelStyle = {Font::kSemiBold, 17};
  static constexpr TextStyle kValueStyle = {Font::kRegular, 15};
  static constexpr TextStyle kNoteStyle = {Font::kRegular, 14};
  static constexpr float kNoteLineSpacing = 1.4f;
  static constexpr float kIconIndent = 40;  // Of the text beside an icon.

  explicit InstallColumn(const ImRect& page);

  float right() const { return x + width; }

  void Skip(float design_pixels) { y += Scaled(design_pixels); }
  void DrawInstallHeading(std::string_view title, std::string_view body,
                          ImU32 title_color = color::kText);
  // The label may be empty.
  void DrawInstallRow(IconId icon, std::string_view label, std::string_view value,
                      ImU32 value_color = color::kTextTertiary);

  // These two leave `y` where it is.
  void Divider() const;
  void Note(float top, std::string_view text, ImU32 text_color) const;

  // In screen pixels.
  float x;
  float width;
  float y;
  float buttons_top;  // Of the row of buttons above the footer.
};

}  // namespace launcher
