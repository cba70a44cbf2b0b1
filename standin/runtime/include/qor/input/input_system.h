// The console's four controllers, played on the host's gamepads and, with the flag mnk_mode, on the
// keyboard. The runtime owns the system. It is set up on the UI thread before the title runs, and
// read from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qor/export.h"
#include "qor/input/gamepad.h"

namespace qor::ui {
class Window;
}

namespace qor::system {

// What the runtime's configuration makes the input system as.
class QOR_API IInputSystem {
 public:
  virtual ~IInputSystem() = default;
};

}  // namespace qor::system

namespace qor::input {

class QOR_API InputSystem : public system::IInputSystem {
 public:
  // Input comes from this window's events from now on; null before the window is deleted.
  virtual void AttachWindow(ui::Window* window) = 0;
  // While the callback returns false, the title's controllers are at rest.
  virtual void SetActiveCallback(std::function<bool()> callback) = 0;
  // Sees every state that the title reads; true puts the controller at rest for that read.
  virtual void SetHostInputFilter(std::function<bool(uint32_t, const X_INPUT_GAMEPAD&)> filter) = 0;

  // While there are blockers, the title's controllers are at rest.
  virtual void AddUIInputBlocker() = 0;
  virtual void RemoveUIInputBlocker() = 0;

  // For the title. kInputSuccess or kInputNotConnected.
  virtual uint32_t GetState(uint32_t user_index, X_INPUT_STATE* state) = 0;
  // For the host's prompts: past the active callback, the filter and the blockers.
  virtual uint32_t GetStateForUI(uint32_t user_index, X_INPUT_STATE* state) = 0;

  // See the free functions of the same names.
  virtual void SetPrimaryPressWindow(bool open) = 0;
  virtual bool TakeDeviceKindChange(uint32_t user_index) = 0;
};

// For a one-shot run the host's gamepads are left alone.
QOR_API std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool one_shot);

// These two act on the running runtime's input system, if there is one.

// While the window is open, the gamepad that presses a button becomes user 0, the profile's.
QOR_API void SetPrimaryPressWindow(bool open);
// True once after a user has gone from the keyboard to a gamepad or back.
QOR_API bool TakeDeviceKindChange(uint32_t user_index);

namespace mnk {

// Frets strum as they are pressed (flags mnk_tap_target, gamepad_tap_target) only while the gate
// returns true.
QOR_API void SetTapGate(bool (*gate)());
// Hands the keyboard back to the desktop, for a process that ends without closing its window.
QOR_API void ReleaseSystemShortcuts();

}  // namespace mnk
}  // namespace qor::input
