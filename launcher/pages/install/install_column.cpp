/*
 * Fixes the column's edges from the page, then draws its blocks with `y` as the shared cursor.
 * Headings and rows add the height of their wrapped text as they draw it, so the order of the
 * calls is the order on the page. The place of the buttons is taken from the page's bottom and
 * does not follow `y`.
 */
#include "launcher/pages/install/install_column.h"

#include <algorithm>

namespace launcher {
namespace {

constexpr float kMargin = 56;
constexpr float kMaxWidth = 500;
constexpr float kButtonRowHeight = 96;  // With the gap above the footer.

constexpr TextStyle kTitleStyle = {Font::kTitleSemiBold, 60, 0.015f};
constexpr TextStyle kBodyStyle = {Font::kRegular, 17};

}  // namespace

// A page 1280 design pixels wide leaves 1168 between the margins, which the cap cuts to 500; one
// of 560 gives 448.
InstallColumn::InstallColumn(const ImRect& page)
    : x(page.Min.x + Scaled(kMargin)),
      width(std::min(page.GetWidth() - Scaled(2 * kMargin), Scaled(kMaxWidth))),
      y(page.Min.y + Scaled(24)),
      buttons_top(page.Max.y - Scaled(kButtonRowHeight)) {}

void InstallColumn::DrawInstallHeading(std::string_view title, std::string_view body,
                                       ImU32 title_color) {
  // At least 520, so a title may reach past the column, which is 500 at most; the body keeps to
  // the column.
  const float title_width = std::max(Scaled(520), width);
  y += DrawWrappedText(kTitleStyle, {x, y}, title_width, 1.05f, title_color, ToUpperUtf8(title));
  Skip(16);
  y += DrawWrappedText(kBodyStyle, {x, y}, width, 1.55f, color::kTextSecondary, body);
}

void InstallColumn::DrawInstallRow(IconId icon, std::string_view label, std::string_view value,
                                   ImU32 value_color) {
  constexpr float kPadding = 14;
  const float text_x = x + Scaled(kIconIndent);
  const float text_width = right() - text_x;

  DrawIcon(icon, {x, y + Scaled(16)}, 24, color::kTextMuted, 1.75f);
  Skip(kPadding);
  if (!label.empty()) {
    DrawText(kLabelStyle, {text_x, y}, color::kText, ElideText(kLabelStyle, label, text_width));
    y += TextLineHeight(kLabelStyle);
  }
  y += DrawWrappedText(kValueStyle, {text_x, y}, text_width, 1.4f, value_color, value);
  Skip(kPadding);
  FillRect({x, y - LinePixels(), right(), y}, color::kHairline);
}

void InstallColumn::Divider() const {
  FillRect({x, y, right(), y + LinePixels()}, color::kHairline);
}

void InstallColumn::Note(float top, std::string_view text, ImU32 text_color) const {
  DrawWrappedText(kNoteStyle, {x, top}, width, kNoteLineSpacing, text_color, text);
}

}  // namespace launcher
