/*
 * Turns the player's next input into a key binding, a pad binding or a song action's control.
 * Toggle sets the target and notes which axes are at rest; HandleEvent passes each event to the
 * key path or the controller path according to the target. An assignment changes the options,
 * cancels the capture and then reports the change. While a calibration waits, events can only end
 * it, since it works from readings instead.
 */
#include "launcher/controls/capture.h"

#include <cstdlib>

#include "launcher/controls/controllers.h"
#include "launcher/options/launcher_options.h"

namespace launcher {
namespace {

constexpr int kAxisPressed = 29492;
constexpr int kTriggerAtRestBelow = 3277;
constexpr int kStickAtRestUpTo = 6553;

constexpr std::string_view kMouseButtonNames[] = {"LMB", "MMB", "RMB"};  // From SDL_BUTTON_LEFT.

bool IsEscape(const SDL_Event& event) {
  return event.type == SDL_EVENT_KEY_DOWN && event.key.scancode == SDL_SCANCODE_ESCAPE;
}

bool IsBackButton(const SDL_Event& event) {
  return event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN &&
         event.gbutton.button == SDL_GAMEPAD_BUTTON_EAST;
}

// A key's release is not: the interface saw the Enter that began the capture go down, and would
// take it for held ever after.
bool IsWithheld(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_TEXT_INPUT:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Capture::Toggle(Target target, SDL_JoystickID device) {
  // Read before Cancel, which resets the target.
  const bool awaited = Awaits(target);
  Cancel();
  if (awaited) return;
  target_ = target;
  capture_device_id_ = device;
  ArmAxesAtRest();
}

void Capture::ArmAxesAtRest() {
  SDL_Gamepad* gamepad = SDL_GetGamepadFromID(capture_device_id_);
  const auto value = [&](int axis) {
    return gamepad ? std::abs(SDL_GetGamepadAxis(gamepad, static_cast<SDL_GamepadAxis>(axis))) : 0;
  };
  const bool for_action = std::holds_alternative<ActionPlace>(target_);
  for (const int trigger : {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER}) {
    // With no open gamepad every value is 0, so a trigger would look at rest; it is then armed
    // only for a song action.
    armed_axes_[trigger] = (gamepad || for_action) && value(trigger) < kTriggerAtRestBelow;
  }
  for (const int x : {SDL_GAMEPAD_AXIS_LEFTX, SDL_GAMEPAD_AXIS_RIGHTX}) {
    const int y = x + 1;
    // Both axes of a stick are armed together or not at all. A whammy bar resting at -32768 on the
    // right x keeps the right y out as well.
    armed_axes_[x] = armed_axes_[y] =
        for_action && std::max(value(x), value(y)) <= kStickAtRestUpTo;
  }
}

void Capture::Cancel() {
  // taken_key_ stays, so that the repeats of the key that ended the capture are still withheld.
  target_ = {};
  calibration.Cancel();
  held_modifiers_ = 0;
  first_modifier_ = nullptr;
}

bool Capture::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_EVENT_KEY_DOWN) {
    // A held key's repeats go where its first press went, even once the capture has ended.
    if (event.key.repeat) return IsActive() || event.key.scancode == taken_key_;
    // Noted before the event is handled, as handling it may end the capture.
    taken_key_ = IsActive() ? event.key.scancode : SDL_SCANCODE_UNKNOWN;
  }
  if (!IsActive()) return false;

  // Escape ends every capture. A key slot takes every other key, so B ends it there; the mouse's
  // click ends the others; B ends a calibration, while a controller's slot may be bound to B.
  const bool awaits_key = std::holds_alternative<KeySlot>(target_);
  const bool awaits_calibration = !AwaitsBinding();
  if (IsEscape(event)) {
    Cancel();
  } else if (awaits_key) {
    // Mouse buttons come here too and are bound, so this stands before the branch where a click
    // cancels.
    CaptureKeyEvent(event);
  } else if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    Cancel();
  } else if (awaits_calibration) {
    if (IsBackButton(event)) Cancel();
  } else {
    CaptureBindingEvent(event);
    // Also a stick's, which would otherwise move the focus while it is being bound.
    if (event.type == SDL_EVENT_GAMEPAD_AXIS_MOTION) return true;
  }
  // Goes by the kind of event alone, so the press that has just ended the capture is withheld too.
  return IsWithheld(event);
}

void Capture::CaptureKeyEvent(const SDL_Event& event) {
  if (IsBackButton(event)) {
    Cancel();
  } else if (event.type == SDL_EVENT_KEY_DOWN) {
    if (const ModifierKey* modifier = FindModifierKey(event.key.scancode)) {
      // Shift, then Ctrl, then both let go binds Shift; another key pressed while they are held is
      // bound at once with both as its prefix.
      if (held_modifiers_ == 0) first_modifier_ = modifier;
      held_modifiers_ |= modifier->bit;
    } else if (KeyNameTable().contains(event.key.scancode)) {
      AssignCapturedKey(KeyNameTable().at(event.key.scancode));
    }
  } else if (event.type == SDL_EVENT_KEY_UP) {
    if (const ModifierKey* modifier = FindModifierKey(event.key.scancode)) {
      held_modifiers_ &= ~modifier->bit;
      // There is no first modifier if the one let go was already down when the capture began.
      if (held_modifiers_ == 0 && first_modifier_) AssignCapturedKey(first_modifier_->name);
    }
  } else if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    const size_t button = event.button.button - SDL_BUTTON_LEFT;
    if (button < std::size(kMouseButtonNames)) AssignCapturedKey(kMouseButtonNames[button]);
  }
}

void Capture::AssignCapturedKey(std::string_view name) {
  const std::string entry = ModifierPrefix(held_modifiers_).append(name);
  // Copied out, like the entry above, because Cancel resets the target and the held modifiers.
  const auto [control, slot] = std::get<KeySlot>(target_);
  std::string& keys = options_.ActiveKeybinds()[static_cast<size_t>(control)];
  keys = SetKeySlot(keys, slot, entry);
  Cancel();
  on_change_(entry);
}

void Capture::CaptureBindingEvent(const SDL_Event& event) {
  if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN && event.gbutton.which == capture_device_id_) {
    const std::string_view name = ControlCodeName(event.gbutton.button);
    if (!name.empty()) AssignControl(name);
  } else if (event.type == SDL_EVENT_GAMEPAD_AXIS_MOTION &&
             event.gaxis.which == capture_device_id_) {
    CaptureAxis(event.gaxis);
  }
}

void Capture::CaptureAxis(const SDL_GamepadAxisEvent& motion) {
  constexpr std::string_view kNames[SDL_GAMEPAD_AXIS_COUNT] = {
      kLeftStickName, kLeftStickName, kRightStickName, kRightStickName, "lt", "rt"};
  // Sticks are armed only for a song action, so a pad slot receives just the triggers from here,
  // and value() in AssignControl is not asked for a stick's name.
  if (motion.axis < armed_axes_.size() && armed_axes_[motion.axis] &&
      std::abs(motion.value) >= kAxisPressed) {
    AssignControl(kNames[motion.axis]);
  }
}

void Capture::AssignControl(std::string_view name) {
  const PadIdentity pad = IdentifyPad(capture_device_id_);
  bool changed = true;
  if (const auto* slot = std::get_if<PadSlot>(&target_)) {
    changed = AssignPadButton(options_, pad, *slot, FindControl(name).value());
  } else {
    std::string& mapping = options_.gamepad_action_mapping;
    mapping = AssignAction(mapping, pad.key, std::get<ActionPlace>(target_), name);
  }
  Cancel();
  if (changed) on_change_({});
}

}  // namespace launcher
