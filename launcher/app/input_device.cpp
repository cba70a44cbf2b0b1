/*
 * Derives from the last input which glyphs to show and whether the focus ring appears. Observe
 * sets the state from the events, sending a controller's input through UseGamepad, which ignores a
 * controller that does not navigate; ApplyGlyphStyle and ShowsFocusRing read it.
 */
#include "launcher/app/input_device.h"

#include <SDL3/SDL_events.h>

#include <cstdlib>

#include "launcher/controls/controllers.h"
#include "launcher/ui/glyphs.h"

namespace launcher {
namespace {

void ChooseGlyphStyle(SDL_GamepadType type) {
  switch (type) {
    case SDL_GAMEPAD_TYPE_PS3:
      return SetGlyphStyle(GlyphStyle::kPlayStation, "Select");
    case SDL_GAMEPAD_TYPE_PS4:
      return SetGlyphStyle(GlyphStyle::kPlayStation, "Share");
    case SDL_GAMEPAD_TYPE_PS5:
      return SetGlyphStyle(GlyphStyle::kPlayStation, "Create");
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
      return SetGlyphStyle(GlyphStyle::kNintendo, "−");
    case SDL_GAMEPAD_TYPE_XBOXONE:
      return SetGlyphStyle(GlyphStyle::kXbox, "View");
    default:
      return SetGlyphStyle(GlyphStyle::kXbox, "Back");
  }
}

}  // namespace

AxisWatch::Change AxisWatch::Update(uint32_t device, int axis, int value) {
  const bool pushed = std::abs(value) > threshold_;
  // On an axis's first report the entry is made with the present state, so the comparison below
  // finds no change. With a threshold of 16000, reports of 0, 20000, 25000 and 5000 give kNone,
  // kPushed, kNone and kReleased.
  bool& recorded = axis_states_.try_emplace({device, axis}, pushed).first->second;
  if (std::exchange(recorded, pushed) == pushed) return Change::kNone;
  return pushed ? Change::kPushed : Change::kReleased;
}

void InputDevice::Observe(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_WHEEL:
      keyboard_used_last_ = true;
      pad_input_ = false;
      break;
    case SDL_EVENT_MOUSE_MOTION:
      // Motion alone leaves the glyphs as they are; a key, a click or the wheel switches them to
      // the keyboard's.
      pad_input_ = false;
      break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      if (axes_.Update(event.gaxis.which, event.gaxis.axis, event.gaxis.value) ==
          AxisWatch::Change::kPushed) {
        UseGamepad(event.gaxis.which);
      }
      break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      // Comes first, or UseGamepad would ignore the first button of a controller that is just
      // taking over.
      SetNavigationGamepad(event.gbutton.which);
      UseGamepad(event.gbutton.which);
      break;
    default:
      break;
  }
}

void InputDevice::UseGamepad(uint32_t id) {
  if (!IsNavigationGamepad(id)) return;
  pad_input_ = true;
  keyboard_used_last_ = false;
  gamepad_type_ = SDL_GetGamepadTypeForID(id);
}

void InputDevice::ApplyGlyphStyle() const {
  if (!keyboard_used_last_) {
    if (gamepad_type_) return ChooseGlyphStyle(static_cast<SDL_GamepadType>(*gamepad_type_));
    if (const auto gamepads = ListGamepadsWithoutTwins(); !gamepads.empty()) {
      return ChooseGlyphStyle(SDL_GetGamepadTypeForID(gamepads.front()));
    }
  }
  SetGlyphStyle(GlyphStyle::kKeyboard, {});
}

bool InputDevice::ShowsFocusRing() const {
  // With a controller connected, the ring shows even when the mouse was used last.
  return pad_input_ || SDL_HasGamepad();
}

}  // namespace launcher
