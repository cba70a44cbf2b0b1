// The inputs of the controller that the keyboard stands in for, and their default keys. A binding
// is a comma-separated list of alternatives, such as "Return,X"; an empty one means no key.

#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace launcher {

// In the order of the options file, and of the texts from Text::kControlMoveForward on.
enum class KeyboardControl {
  kLeftStickUp,
  kLeftStickDown,
  kLeftStickLeft,
  kLeftStickRight,
  kLeftStickPress,
  kRightStickUp,
  kRightStickDown,
  kRightStickLeft,
  kRightStickRight,
  kRightStickPress,
  kA,
  kB,
  kX,
  kY,
  kLeftShoulder,
  kRightShoulder,
  kLeftTrigger,
  kRightTrigger,
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
  kStart,
  kBack,
};
inline constexpr size_t kKeyboardControlCount = 24;

// One binding for each KeyboardControl.
using Keybinds = std::array<std::string, kKeyboardControlCount>;

// The control's key in the options file, such as "keybind_a".
std::string_view KeybindKey(KeyboardControl control);

std::string_view GuitarKeybindDefault(KeyboardControl control);
std::string_view DrumKeybindDefault(KeyboardControl control, bool four_lanes);

Keybinds DefaultGuitarKeybinds();
Keybinds DefaultDrumKeybinds(bool four_lanes);

}  // namespace launcher
