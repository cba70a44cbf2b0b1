/*
 * Rebuilds a whole controller state from the set of held keys at each key change. Each entry of
 * the controls table ties a flag, whose text names the keys, to a function that adds one button or
 * axis to the pad. SetKey clears the state and runs the functions of the controls whose keys are
 * held. The flags are read anew each time, so a changed binding takes effect with the next key
 * event.
 */
#include "standin/runtime/input/keyboard_pad.h"

#include <algorithm>
#include <limits>

#include "standin/runtime/base/own_flags.h"
#include "standin/support/strings.h"

namespace qor::input {
namespace {

QOR_DEFINE_BOOL(mnk_mode, false, "Input", "The keyboard plays as the first controller");
// This pad has no mouse.
QOR_DEFINE_BOOL(mnk_mouse, false, "Input", "The mouse moves the right stick (unused here)");
QOR_DEFINE_DOUBLE(mnk_sensitivity, 1.0, "Input", "The mouse's speed on the stick (unused here)");

using Pad = X_INPUT_GAMEPAD;
using HeldKeys = std::bitset<ui::kKeyCount>;

struct Control {
  const char* flag;
  void (*press)(Pad&);
  std::string keys;
};

template <Button kButton>
void Press(Pad& pad) {
  pad.buttons |= kButton;
}

template <auto kAxis, int kDirection>
void Push(Pad& pad) {
  // Full deflection is 255 for a trigger and 32767 or -32767 for a stick. Adding lets opposite
  // directions cancel to 0. It stays in range because the table has one control for each direction
  // of an axis and the state starts from zero.
  pad.*kAxis += kDirection * std::numeric_limits<std::decay_t<decltype(pad.*kAxis)>>::max();
}

Control controls[] = {
    {"keybind_a", Press<kButtonA>},
    {"keybind_b", Press<kButtonB>},
    {"keybind_x", Press<kButtonX>},
    {"keybind_y", Press<kButtonY>},
    {"keybind_left_shoulder", Press<kButtonLeftShoulder>},
    {"keybind_right_shoulder", Press<kButtonRightShoulder>},
    {"keybind_left_trigger", Push<&Pad::left_trigger, 1>},
    {"keybind_right_trigger", Push<&Pad::right_trigger, 1>},
    {"keybind_dpad_up", Press<kButtonDpadUp>},
    {"keybind_dpad_down", Press<kButtonDpadDown>},
    {"keybind_dpad_left", Press<kButtonDpadLeft>},
    {"keybind_dpad_right", Press<kButtonDpadRight>},
    {"keybind_start", Press<kButtonStart>},
    {"keybind_back", Press<kButtonBack>},
    {"keybind_lstick_up", Push<&Pad::thumb_ly, 1>},
    {"keybind_lstick_down", Push<&Pad::thumb_ly, -1>},
    {"keybind_lstick_left", Push<&Pad::thumb_lx, -1>},
    {"keybind_lstick_right", Push<&Pad::thumb_lx, 1>},
    {"keybind_lstick_press", Press<kButtonLeftThumb>},
    {"keybind_rstick_up", Push<&Pad::thumb_ry, 1>},
    {"keybind_rstick_down", Push<&Pad::thumb_ry, -1>},
    {"keybind_rstick_left", Push<&Pad::thumb_rx, -1>},
    {"keybind_rstick_right", Push<&Pad::thumb_rx, 1>},
    {"keybind_rstick_press", Press<kButtonRightThumb>},
};

// Filled during static initialization, which follows the order of definition within a file, so
// this must stay below `controls`.
const std::vector<standin::OwnFlag> control_flags = [] {
  std::vector<standin::OwnFlag> flags;
  for (Control& control : controls) {
    flags.emplace_back(standin::DescribeFlag(control.flag, control.keys, "Input",
                                             "The keys of this control, such as Space,Shift+Up"));
  }
  return flags;
}();

// A modifier named without a side stands for both.
bool IsHeld(std::string_view name, const HeldKeys& held) {
  if (name == "Control") name = "Ctrl";
  if (name == "Shift" || name == "Ctrl" || name == "Alt") {
    // "Shift" becomes "LShift" or "RShift", which match no name above, so the recursion ends after
    // one step.
    return IsHeld("L" + std::string(name), held) || IsHeld("R" + std::string(name), held);
  }
  const ui::Key key = ui::ParseKeyName(name);
  // An unknown name counts as not held, so a chord that contains one is never pressed.
  return key != ui::kNoKey && held[key];
}

// Commas part alternatives; the keys that pluses join must all be held.
bool IsPressed(const Control& control, const HeldKeys& held) {
  // With "Space,Shift+Up", Space alone is enough, and so is Up with either Shift. Other held keys
  // do not prevent a match. Spaces are trimmed around a chord, but not around a plus.
  const std::string keys = cvar::GetFlagByName(control.flag);
  return std::ranges::any_of(support::Split(keys, ','), [&](std::string_view chord) {
    return std::ranges::all_of(support::Split(support::Trim(chord, " "), '+'),
                               [&](std::string_view name) { return IsHeld(name, held); });
  });
}

}  // namespace

bool KeyboardPad::IsEnabled() {
  return cvar::Query<bool>("mnk_mode");
}

bool KeyboardPad::SetKey(ui::Key key, bool down) {
  // The bitset throws for a position out of range, so such keys are turned away first.
  if (key >= ui::kKeyCount) return false;
  HeldKeys without = held_.reset(key);
  HeldKeys with = HeldKeys(held_).set(key);
  held_ = down ? with : without;

  bool on_a_control = false;
  state_ = {};
  for (const Control& control : controls) {
    if (IsPressed(control, held_)) control.press(state_);
    // The key counts when it decides whether the control is pressed. For "Shift+Up", Up counts
    // while Shift is held, on its press and its release alike; without Shift it makes no
    // difference.
    on_a_control |= IsPressed(control, with) && !IsPressed(control, without);
  }
  return on_a_control;
}

}  // namespace qor::input
