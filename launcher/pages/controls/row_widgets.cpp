/*
 * Draws the rows, chips, switches and steppers and reports what was done to them. The widgets
 * handle their item first and then draw from the resulting state, so hover and focus show in the
 * same frame. They keep no state of their own: a toggle flips the caller's value, a stepper
 * returns a step or a wish to clear, and a chip returns its item state. ControlsRowBase draws the
 * common frame for switches and bindings, while StepperRow draws its own, since its value changes
 * form with the focus.
 */
#include "launcher/pages/controls/row_widgets.h"

#include <cmath>

namespace launcher {
namespace {

constexpr float kStepperMargin = 20;
constexpr float kArrowSize = 28;

// Between 0.45 and 1, once a second.
float Pulse() {
  return static_cast<float>(std::cos(2 * IM_PI * ImGui::GetTime())) * 0.275f + 0.725f;
}

// Returns the colour for the chip's text.
ImU32 DrawChipBody(const ImRect& rect, ChipLook look, const ItemState& item) {
  if (look == ChipLook::kCapturing) {
    FillRect(rect, WithAlpha(color::kAccent, Pulse()), kChipRounding);
    return WithAlpha(color::kOnAccent, Pulse());
  }
  if (look == ChipLook::kEmpty) {
    DrawDashedRect(rect, item.hovered || item.focused ? color::kTextMuted : color::kOutline,
                   kChipRounding,
                   /*dash=*/4, /*gap=*/3);
    return color::kTextMuted;
  }
  FillRect(rect, BrightenIf(item.hovered, color::kRaised), kChipRounding);
  StrokeRect(rect, item.focused ? color::kTextMuted : color::kOutline, kChipRounding);
  // BindingChip uses this for the looks other than kNormal, whose text keeps the label's own
  // colour.
  return look == ChipLook::kDisabled ? color::kTextTertiary : color::kText;
}

bool StepperArrow(const char* name, ImGuiID row_id, ImVec2 center, IconId icon) {
  const ImVec2 half = Scaled(kArrowSize, kArrowSize) / 2;
  const ImRect rect(center - half, center + half);
  // The arrows are for the mouse alone. If navigation could reach them, moving through the rows
  // would stop at them too.
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  // Seeded with the row's id, since the arrows are named alike in every stepper.
  const ItemState item = ItemBehaviorId(ImGui::GetIDWithSeed(name, nullptr, row_id), rect);
  ImGui::PopItemFlag();

  if (item.hovered) FillRect(rect, WithAlpha(color::kWhite, 0.08f), kArrowSize / 2);
  // While the row holds left and right for itself, its arrows take the accent colour and a thicker
  // stroke.
  const bool captured = IsCapturedItem(row_id);
  const ImU32 idle = item.hovered ? color::kText : color::kTextSecondary;
  DrawCenteredIcon(icon, center, /*size=*/24, captured ? color::kAccent : idle,
                   /*stroke=*/captured ? 2.4f : 1.9f);
  return item.pressed;
}

// Both of these return the left edge of what they drew.
float DrawValueBetweenArrows(ImGuiID id, const ImRect& content, std::string_view value, int& step) {
  constexpr TextStyle kStyle{Font::kSemiBold, 20};
  constexpr float kLeastWidth = 150;
  constexpr float kGap = 4;
  const std::string text = ElideText(kStyle, value, content.GetWidth() / 2);
  // Laid out from the right: arrow, gap, value, gap, arrow.
  const float right = content.Max.x - Scaled(kArrowSize + kGap);
  // The least width keeps the arrows in place while short values of different lengths go by.
  const float left = right - ImMax(TextWidth(kStyle, text), Scaled(kLeastWidth));
  DrawCenteredText(kStyle, {left, content.Min.y, right, content.Max.y}, color::kText, text);

  // From the value's edge to an arrow's middle: 4 + 28 / 2 = 18.
  const float to_arrow = Scaled(kGap + kArrowSize / 2);
  const float y = content.GetCenter().y;
  // `step` is written only on a press, so a step that the caller already has stays otherwise.
  if (StepperArrow("##prev", id, {left - to_arrow, y}, IconId::kChevronLeft)) step = -1;
  if (StepperArrow("##next", id, {right + to_arrow, y}, IconId::kChevronRight)) step = +1;
  return left - Scaled(kGap + kArrowSize);
}

float DrawPlainValue(const ImRect& content, std::string_view value, ImU32 color) {
  constexpr TextStyle kStyle{Font::kSemiBold, 18};
  constexpr float kLargestShare = 0.55f;
  const std::string text = ElideText(kStyle, value, content.GetWidth() * kLargestShare);
  // Set against the right edge, so the left one moves with the text; the caller ends the row's
  // label before it.
  const float left = content.Max.x - TextWidth(kStyle, text);
  DrawText(kStyle, {left, content.Min.y}, color, text, content.GetHeight());
  return left;
}

}  // namespace

void DrawRowSeparator(const ImRect& row) {
  // Lies inside the row, along its lower edge, so the next row doesn't cover it.
  FillRect({row.GetBL() - ImVec2(0, LinePixels()), row.Max}, color::kHairline);
}

void DrawRowHover(const ImRect& row) {
  FillRect(row, WithAlpha(color::kWhite, 0.03f), kControlsRowRounding);
}

void DrawRowText(const ImRect& row, float left, float right, const TextStyle& style, ImU32 color,
                 std::string_view text) {
  DrawText(style, {left, row.Min.y}, color, ElideText(style, text, right - left), row.GetHeight());
}

void ControlsRowBase(const ImRect& row, float value_left, const RowLook& look) {
  constexpr float kLabelIndent = 44;
  // The focus highlight replaces the tint, the hover and the separator instead of adding to them.
  if (look.focused) {
    DrawFocusHighlight(row, kControlsRowRounding);
  } else {
    if (look.highlighted) FillRect(row, WithAlpha(color::kAccent, 0.08f), kControlsRowRounding);
    if (look.hovered) DrawRowHover(row);
    DrawRowSeparator(row);
  }
  if (look.dot != color::kNone) {
    // In the middle of the indent, 22 from the left. The label starts at 44 with or without a dot,
    // which keeps the labels of all such rows in line.
    FillCircle({row.Min.x + Scaled(kLabelIndent / 2), row.GetCenter().y}, /*radius=*/6, look.dot,
               /*segments=*/24);
  }
  DrawRowText(row, row.Min.x + Scaled(kLabelIndent), value_left - Scaled(kControlsRowGap),
              {look.focused ? Font::kSemiBold : Font::kMedium, 17},
              look.focused ? color::kText : color::kTextSecondary, look.label);
}

ImRect RowValueBox(const ImRect& row, float width, float right_margin) {
  constexpr float kHalfHeight = 16;
  // The middle of the box's right edge. With a width of 128 and a margin of 16, the box runs from
  // 144 to 16 before the row's end and is 32 high.
  const ImVec2 end(row.Max.x - Scaled(right_margin), row.GetCenter().y);
  return {end - Scaled(width, kHalfHeight), end + Scaled(0, kHalfHeight)};
}

bool IsNavCursorOn(ImGuiID id) {
  // The focus stays on an item after a mouse click, when ImGui hides the cursor, so the id alone
  // is not enough.
  return ImGui::GetFocusID() == id && ImGui::GetCurrentContext()->NavCursorVisible;
}

bool ClearRequested(const ItemState& item) {
  // The right click needs no focus, only the pointer; the keys below act on the focused item
  // alone.
  if (item.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) return true;
  return item.focused && !GamepadButtonHeldOver() &&
         (ImGui::IsKeyPressed(ImGuiKey_Delete) || ImGui::IsKeyPressed(ImGuiKey_Backspace) ||
          ActionPressed(GlyphAction::kX));
}

bool ToggleRow(const char* id, const ImRect& row, std::string_view label, bool& value) {
  const ItemState item = ItemBehavior(id, row);
  const ImVec2 pos = ImVec2(row.Max.x, row.GetCenter().y) -
                     Scaled(kControlsRowGap + kToggleSize.x, kToggleSize.y / 2);
  ControlsRowBase(row, pos.x, {.label = label, .focused = item.focused, .hovered = item.hovered});
  // Flipped before the switch is drawn, so it shows the new value at once.
  if (item.pressed) value = !value;
  DrawToggleSwitch(pos, value, /*enabled=*/true, /*mixed=*/false, item.hovered);
  return item.pressed;
}

void DrawControlLabel(const ImRect& box, const ControlLabel& label, const TextStyle& style,
                      ImU32 color) {
  constexpr float kIconSize = 16;
  constexpr float kIconGap = 6;
  constexpr float kPadding = 14;
  const bool has_icon = label.icon != IconId::kNone;
  // The gap counts only when there is a text to keep apart from the icon: 22 with one, 16 without.
  const float icon_room = has_icon ? Scaled(kIconSize + (label.text.empty() ? 0 : kIconGap)) : 0;
  const std::string text =
      ElideText(style, label.text, box.GetWidth() - Scaled(2 * kPadding) - icon_room);
  // Text and icon are centred as one piece. With a text 40 wide the whole is 62: the text starts
  // 31 left of the middle, and the icon's own middle lies 31 - 8 = 23 to the right of it.
  const float half_width = (TextWidth(style, text) + icon_room) / 2;
  const ImVec2 center = box.GetCenter();
  DrawText(style, {center.x - half_width, box.Min.y}, color, text, box.GetHeight());
  if (has_icon) {
    DrawCenteredIcon(label.icon, {center.x + half_width - Scaled(kIconSize / 2), center.y},
                     kIconSize, label.color);
  }
}

ItemState BindingChip(const char* id, const ImRect& rect, const BindingChipSpec& spec) {
  const ItemState item = ItemBehavior(id, rect, spec.look != ChipLook::kDisabled);
  // Only the drawing is skipped for a chip out of sight. Its item is handled before, so navigation
  // can still reach it.
  if (!ImGui::IsRectVisible(rect.Min, rect.Max)) return item;
  const ImU32 text_color = DrawChipBody(rect, spec.look, item);
  TextStyle style = kChipTextStyle;
  if (spec.look == ChipLook::kEmpty) style.font = Font::kMedium;

  DrawControlLabel(rect, spec.label, style,
                   spec.look == ChipLook::kNormal ? spec.label.color : text_color);
  return item;
}

StepperInput StepperRow(ImGuiID id, const ImRect& row, std::string_view label,
                        std::string_view value, bool enabled) {
  // Lets the arrows, which are added later and lie on top of the row, take the pointer. It applies
  // to the next item only, so it has to come right before it.
  ImGui::SetNextItemAllowOverlap();
  const ItemState item = ItemBehaviorId(id, row, enabled);
  // Left and right count only while this row has captured them; otherwise they are left to
  // navigation.
  StepperInput input{.step = enabled ? CapturedLeftRight(id) : 0, .clear = ClearRequested(item)};
  if (item.pressed && ActivatedWithoutMouse()) {
    // A press by key or controller takes hold of left and right, and a second one lets go of them;
    // 0 means that no item holds them.
    SetCapturedItem(IsCapturedItem(id) ? 0 : id);
  } else if (item.pressed) {
    // A click on the row itself steps up.
    input.step = +1;
  }

  const ImRect content = Grown(row, -kStepperMargin, 0);
  float value_left;
  ImU32 label_color = color::kText;
  if (item.focused) {
    DrawFocusHighlight(row, kControlsRowRounding);
    // The arrows are there only on the focused row, and a press on one sets `input.step`.
    value_left = DrawValueBetweenArrows(id, content, value, input.step);
  } else {
    if (item.hovered) DrawRowHover(row);
    DrawRowSeparator(row);
    value_left = DrawPlainValue(content, value, enabled ? color::kText : color::kTextMuted);
    label_color = enabled ? color::kTextSecondary : color::kTextMuted;
  }
  DrawRowText(row, content.Min.x, value_left - Scaled(24),
              {item.focused ? Font::kSemiBold : Font::kMedium, 18}, label_color, label);
  return input;
}

}  // namespace launcher
