// The keyboard and the mouse's buttons as a controller, laid out by the keybind_ flags.
#pragma once

#include <bitset>
#include <string_view>

#include "qor/input/gamepad.h"
#include "qor/ui/window_listener.h"

namespace qor::input {

// Reads its flags by name through the registry, so that a copy of it outside the runtime (its
// tests) reads the runtime's values. Not thread-safe.
class KeyboardPad {
 public:
  // The flag mnk_mode.
  static bool IsEnabled();

  // True when the key is on a control.
  bool SetKey(ui::Key key, bool down);
  const X_INPUT_GAMEPAD& state() const { return state_; }

 private:
  std::bitset<ui::kKeyCount> held_;
  X_INPUT_GAMEPAD state_;
};

}  // namespace qor::input
