/*
 * Runs one drop-down list for many rows, with owner_ telling which row it belongs to. A pressed
 * Row claims the list and copies its choices; DrawChoiceList, called after the rows, draws the
 * popup and puts the pick in chosen_. The owner's next call to Row returns that pick and resets
 * the whole object. A choice therefore reaches the caller one frame after the press.
 */
#include "launcher/pages/controls/choice_list.h"

#include <algorithm>

#include "launcher/pages/controls/row_widgets.h"

namespace launcher {
namespace {

constexpr const char* kPopupId = "##choice_list";
constexpr float kBoxWidth = 224;
constexpr float kPadding = 6;

}  // namespace

std::optional<int> ChoiceList::Row(ImGuiID id, const ImRect& row, std::string_view label,
                                   const std::vector<std::string>& choices, int current) {
  const ItemState item = ItemBehaviorId(id, row);
  const ImRect box = RowValueBox(row, kBoxWidth);
  std::optional<int> result;
  if (owner_ == id && chosen_) {
    // Picking the value that is already set closes the list without reporting a change.
    if (chosen_ != current) result = chosen_;
    *this = {};
  } else if (owner_ != id && item.pressed && !choices.empty()) {
    *this = {};
    owner_ = id;
    items_ = choices;
    // The list is known not to be empty here, so the upper bound is valid. A current value of -1
    // highlights the first choice.
    highlighted_ = std::clamp(current, 0, static_cast<int>(choices.size()) - 1);
  }
  const bool open = owner_ == id;
  // Taken anew each frame, so the popup follows a row that moves.
  if (open) anchor_ = box;

  ControlsRowBase(row, box.Min.x,
                  {.label = label, .focused = item.focused, .hovered = item.hovered});
  FillRect(box, BrightenIf(item.hovered, color::kRaised), kChipRounding);
  StrokeRect(box, open ? color::kAccent : color::kOutline, kChipRounding, open ? 2 : 1);
  // Shows the new choice at once, although the caller still passed the old value.
  const int shown = result.value_or(current);
  const bool in_range = shown >= 0 && shown < std::ssize(choices);
  DrawControlLabel(
      box, {in_range ? choices[shown] : std::string(), IconId::kChevronDown, color::kTextSecondary},
      kChipTextStyle, color::kText);
  return result;
}

ImRect ChoiceList::PopupRect() const {
  constexpr float kFooterHeight = 52;
  const ImVec2 size(anchor_.GetWidth(), Scaled(2 * kPadding + items_.size() * kControlsRowHeight));
  const float limit = ImGui::GetMainViewport()->Size.y - Snap(Scaled(kFooterHeight));
  float top = anchor_.Max.y + Scaled(kPadding);
  // Flips the list above the row when it would reach the footer. With a limit of 1028, a box from
  // 900 to 940 and a height of 200, the top of 946 would end at 1146, so it becomes 900 - 6 - 200
  // = 694.
  if (top + size.y > limit) top = anchor_.Min.y - Scaled(kPadding) - size.y;
  const ImVec2 pos = Snap(ImVec2(anchor_.Min.x, top));
  return {pos, pos + size};
}

void ChoiceList::DrawChoiceList() {
  // A pick waiting for its row must not get past here: its popup is closed, and the reset below
  // would lose it.
  if (owner_ == 0 || chosen_) return;
  if (!opened_) ImGui::OpenPopup(kPopupId);
  const ImRect rect = PopupRect();
  if (!BeginBarePopup(kPopupId, rect)) {
    *this = {};
    return;
  }
  DrawPanel(rect, color::kPanel, kControlsRowRounding);
  ImRect item = Grown(rect, -kPadding);
  for (int i = 0; i < std::ssize(items_); ++i) {
    item.Max.y = item.Min.y + Scaled(kControlsRowHeight);
    if (DrawItem(i, item)) chosen_ = i;
    item.Min.y = item.Max.y;
  }
  // Set only after the items are drawn, because DrawItem uses the first frame to focus the current
  // choice.
  opened_ = true;
  if (chosen_ || ActionPressed(GlyphAction::kBack)) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

bool ChoiceList::DrawItem(int index, const ImRect& rect) const {
  constexpr float kMargin = 14;
  constexpr float kCheckRoom = 40;
  constexpr float kCheckSize = 16;
  const ImGuiID id = ImGui::GetID(index);
  const bool current = index == highlighted_;
  if (current && !opened_) RequestFocus(id, /*show_ring=*/ActivatedWithoutMouse());
  const ItemState item = ItemBehaviorId(id, rect);
  if (item.focused) {
    FillRect(rect, WithAlpha(color::kAccent, 0.16f), kChipRounding);
  } else if (item.hovered) {
    FillRect(rect, WithAlpha(color::kWhite, 0.06f), kChipRounding);
  }
  DrawRowText(rect, rect.Min.x + Scaled(kMargin), rect.Max.x - Scaled(kCheckRoom), kChipTextStyle,
              item.focused || current ? color::kText : color::kTextSecondary, items_[index]);
  if (current) {
    const ImVec2 center(rect.Max.x - Scaled(kMargin + kCheckSize / 2), rect.GetCenter().y);
    DrawCenteredIcon(IconId::kCheck, center, kCheckSize, color::kAccent);
  }
  return item.pressed;
}

}  // namespace launcher
