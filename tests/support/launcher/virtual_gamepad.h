// How a test's virtual controller presents itself to SDL, which then maps it as a gamepad: all its
// buttons up to the d-pad and all its axes. Shared by the headless launcher and the controller that
// is preloaded into the real one.
#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>

namespace test {

struct GamepadModel {
  const char* name = "Test pad";
  Uint16 vendor = 0x045e;  // An Xbox 360 pad, for SDL's mapping and the glyphs.
  Uint16 product = 0x028e;
  SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMEPAD;
};

inline SDL_VirtualJoystickDesc DescribeGamepad(const GamepadModel& model) {
  SDL_VirtualJoystickDesc description;
  SDL_INIT_INTERFACE(&description);
  description.type = model.type;
  description.vendor_id = model.vendor;
  description.product_id = model.product;
  description.name = model.name;
  description.naxes = SDL_GAMEPAD_AXIS_COUNT;
  description.nbuttons = SDL_GAMEPAD_BUTTON_DPAD_RIGHT + 1;
  description.axis_mask = (1 << description.naxes) - 1;
  description.button_mask = (1 << description.nbuttons) - 1;
  return description;
}

}  // namespace test
