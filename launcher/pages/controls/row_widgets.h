// The pieces that the rows of the Controls page are made of.
#pragma once

#include <string>
#include <string_view>

#include "launcher/ui/kit.h"

namespace launcher {

inline constexpr float kControlsRowHeight = 44;
inline constexpr float kControlsRowRounding = 12;
inline constexpr float kControlsRowGap = 16;  // Between a row's parts, and at its right end.
inline constexpr float kChipRounding = 8;
inline constexpr TextStyle kChipTextStyle{Font::kSemiBold, 15};
inline constexpr TextStyle kControlsHintStyle{Font::kRegular, 14};

// From 0xRRGGBB.
constexpr ImU32 OpaqueRgb(uint32_t rgb) {
  return IM_COL32(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff, 0xff);
}

struct RowLook {
  std::string_view label;
  ImU32 dot = color::kNone;
  bool highlighted = false;
  bool focused = false;
  bool hovered = false;
};

// A row's frame and its label, which ends a gap before `value_left`.
void ControlsRowBase(const ImRect& row, float value_left, const RowLook& look);
void DrawRowSeparator(const ImRect& row);
void DrawRowHover(const ImRect& row);
// One line from `left`, shortened to end at `right` and centred in the row's height.
void DrawRowText(const ImRect& row, float left, float right, const TextStyle& style, ImU32 color,
                 std::string_view text);

ImRect RowValueBox(const ImRect& row, float width, float right_margin = kControlsRowGap);

bool IsNavCursorOn(ImGuiID id);

// Delete, Backspace or X on the focused item, or a right click on the hovered one.
bool ClearRequested(const ItemState& item);

// True when pressed, which flips `value`.
bool ToggleRow(const char* id, const ImRect& row, std::string_view label, bool& value);

// A key or a button as the player knows it: a text, an icon after it, or both.
struct ControlLabel {
  std::string text = {};
  IconId icon = IconId::kNone;
  ImU32 color = color::kText;
};

enum class ChipLook { kNormal, kCapturing, kEmpty, kDisabled };

struct BindingChipSpec {
  ControlLabel label;
  ChipLook look = ChipLook::kNormal;
};

ItemState BindingChip(const char* id, const ImRect& rect, const BindingChipSpec& spec);
// The label in the middle of a chip or a value box.
void DrawControlLabel(const ImRect& box, const ControlLabel& label, const TextStyle& style,
                      ImU32 color);

struct StepperInput {
  int step = 0;  // -1, 0 or +1.
  bool clear = false;
};

StepperInput StepperRow(ImGuiID id, const ImRect& row, std::string_view label,
                        std::string_view value, bool enabled);

}  // namespace launcher
