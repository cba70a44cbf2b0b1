/*
 * Keeps one table with the options-file key and the default keys of every control, in a column
 * each for guitar, five-lane drums and four-lane drums. The single lookups go through InfoOf, and
 * the full sets of bindings are copied out of one column by Column. Both use the value of
 * KeyboardControl as the row, so the table and the enum must stay in the same order.
 */
#include "launcher/options/keybinds.h"

namespace launcher {
namespace {

struct KeybindInfo {
  std::string_view key;
  std::string_view guitar;
  std::string_view five_lane_drums;
  std::string_view four_lane_drums;
};

// For controls whose default keys are the same for all three instruments.
constexpr KeybindInfo Always(std::string_view key, std::string_view keys) {
  return {key, keys, keys, keys};
}

// In the order of KeyboardControl.
constexpr std::array<KeybindInfo, kKeyboardControlCount> kKeybinds = {{
    Always("keybind_lstick_up", ""),
    Always("keybind_lstick_down", ""),
    Always("keybind_lstick_left", ""),
    Always("keybind_lstick_right", ""),
    Always("keybind_lstick_press", ""),
    Always("keybind_rstick_up", ""),
    Always("keybind_rstick_down", ""),
    Always("keybind_rstick_left", ""),
    {"keybind_rstick_right", "Right", "", ""},
    Always("keybind_rstick_press", ""),
    {"keybind_a", "D", "L", "K"},
    {"keybind_b", "F", "D", "D"},
    {"keybind_x", "K", "J", "J"},
    {"keybind_y", "J", "F", "F"},
    {"keybind_left_shoulder", "L", "Space", "Space"},
    {"keybind_right_shoulder", "3", "K", ""},
    Always("keybind_left_trigger", "Q,I"),
    Always("keybind_right_trigger", "E,O"),
    Always("keybind_dpad_up", "Up"),
    Always("keybind_dpad_down", "Down"),
    Always("keybind_dpad_left", "Shift+Left"),
    Always("keybind_dpad_right", "Shift+Right"),
    Always("keybind_start", "Return,X"),
    {"keybind_back", "Space,Backspace", "Backspace", "Backspace"},
}};

// No range check: `control` must be one of the enum's values. A row missing from the table would
// not fail to compile, but leave an empty last row and shift those after the gap.
const KeybindInfo& InfoOf(KeyboardControl control) {
  return kKeybinds[static_cast<size_t>(control)];
}

// The member pointer picks the column. The views are copied into strings, so the result can be
// edited without touching the table.
Keybinds Column(std::string_view KeybindInfo::*keys) {
  Keybinds keybinds;
  for (size_t i = 0; i < keybinds.size(); ++i) keybinds[i] = kKeybinds[i].*keys;
  return keybinds;
}

}  // namespace

std::string_view KeybindKey(KeyboardControl control) {
  return InfoOf(control).key;
}

std::string_view GuitarKeybindDefault(KeyboardControl control) {
  return InfoOf(control).guitar;
}

// The kits differ in more than one row: "K" belongs to the right shoulder with five lanes but to A
// with four, where the shoulder has no key.
std::string_view DrumKeybindDefault(KeyboardControl control, bool four_lanes) {
  return four_lanes ? InfoOf(control).four_lane_drums : InfoOf(control).five_lane_drums;
}

Keybinds DefaultGuitarKeybinds() {
  return Column(&KeybindInfo::guitar);
}

Keybinds DefaultDrumKeybinds(bool four_lanes) {
  return Column(four_lanes ? &KeybindInfo::four_lane_drums : &KeybindInfo::five_lane_drums);
}

}  // namespace launcher
