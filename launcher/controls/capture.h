// Waiting for the player to press what a binding is to be. One capture runs at a time; meanwhile it
// keeps presses from the interface.
#pragma once

#include <SDL3/SDL_events.h>

#include <bitset>
#include <functional>
#include <string>
#include <variant>

#include "launcher/controls/action_mapping.h"
#include "launcher/controls/calibration.h"
#include "launcher/controls/key_strings.h"
#include "launcher/controls/pad_bindings.h"
#include "launcher/options/keybinds.h"

namespace launcher {

struct KeySlot {
  KeyboardControl control;
  size_t slot;
  bool operator==(const KeySlot&) const = default;
};

class Capture {
 public:
  using Target = std::variant<std::monostate, KeySlot, PadSlot, ActionPlace>;

  // `on_change` comes after `options` have changed, with the new entry if a key was bound.
  Capture(LauncherOptions& options, std::function<void(std::string_view key)> on_change)
      : options_(options), on_change_(std::move(on_change)) {}

  // Starts waiting for the target, or stops if it is the one being waited for. Only `device` can
  // fill a controller's target.
  void Toggle(Target target, SDL_JoystickID device = 0);
  void Cancel();
  // True when the event is used up.
  bool HandleEvent(const SDL_Event& event);

  const Target& target() const { return target_; }
  bool Awaits(const Target& target) const { return target_ == target; }
  bool AwaitsBinding() const { return !Awaits({}); }
  bool IsActive() const {
    return AwaitsBinding() || Calibration::IsWaiting(calibration.calibration_state());
  }
  ModifierBits held_modifiers() const { return held_modifiers_; }

  Calibration calibration;

 private:
  void CaptureKeyEvent(const SDL_Event& event);
  void CaptureBindingEvent(const SDL_Event& event);
  void CaptureAxis(const SDL_GamepadAxisEvent& motion);
  void AssignCapturedKey(std::string_view name);
  void AssignControl(std::string_view name);
  void ArmAxesAtRest();

  LauncherOptions& options_;
  std::function<void(std::string_view)> on_change_;
  Target target_;
  SDL_JoystickID capture_device_id_ = 0;
  // Only these count: a whammy bar or a pedal may rest at the end of its travel.
  std::bitset<SDL_GAMEPAD_AXIS_COUNT> armed_axes_;
  ModifierBits held_modifiers_ = 0;
  const ModifierKey* first_modifier_ = nullptr;    // Bound if let go without another key.
  SDL_Scancode taken_key_ = SDL_SCANCODE_UNKNOWN;  // Its repeats are ours until it is let go.
};

}  // namespace launcher
