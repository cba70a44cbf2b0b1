// The right-hand part of a settings row: its switch, its plain value, or the selector that the
// value turns into while the row is selected.
#pragma once

#include "launcher/pages/settings/settings_row.h"
#include "launcher/ui/kit.h"

namespace launcher {

// Between a row's edges and its content.
inline constexpr float kRowInset = 20;

struct RowLook {
  ImRect rect;
  float highlight;  // 0 for a row at rest, 1 for the selected one.
  bool hovered;
  bool captured;  // Left and right change its value.
};

struct RowValueResult {
  float left;    // Where what was drawn begins.
  int step = 0;  // -1 or +1 when an arrow was clicked.
};

RowValueResult DrawRowValue(const SettingsRow& row, const RowLook& look, const Texts& texts);

// Where a click flips the switch of the row.
ImRect SwitchHitRect(const ImRect& row);

}  // namespace launcher
