/*
 * Replaces a few SDL calls and drives the Controls page for the tests. The replacements use the
 * linker's wrap option: a call to a function lands in its __wrap_ twin, and __real_ reaches SDL's
 * own. The fixture's methods turn a device row into an ImGui id, focus it and press keys.
 */
#include "tests/launcher/controls/controls_fixture.h"

// The linker sends the launcher's calls of these here.
extern "C" {

SDL_GUID __real_SDL_GetJoystickGUIDForID(SDL_JoystickID id);

SDL_GUID __wrap_SDL_GetJoystickGUIDForID(SDL_JoystickID id) {
  SDL_GUID guid = __real_SDL_GetJoystickGUIDForID(id);
  const char* name = SDL_GetJoystickNameForID(id);
  // Byte 14 of SDL's GUID holds the driver's signature, so this makes the pad look like one of
  // GameInput's.
  if (name && std::string_view(name) == launcher::kGameInputPadName) guid.data[14] = 'g';
  return guid;
}

const char* __wrap_SDL_GetGamepadSerial(SDL_Gamepad* gamepad) {
  const char* name = SDL_GetJoystickName(SDL_GetGamepadJoystick(gamepad));
  return name[0] == '#' ? name + 1 : nullptr;
}

// The dummy driver's microphone is made stereo.
bool __wrap_SDL_GetAudioDeviceFormat(SDL_AudioDeviceID, SDL_AudioSpec* format, int*) {
  format->channels = 2;
  return true;
}

const char* __wrap_SDL_GetGamepadPath(SDL_Gamepad*) {
  return "abababababababababababababababababababababababababababababababAB";
}
}

namespace launcher {

ImGuiID ControlsTest::RowId(ControlsDevice device) {
  // ImGui derives an id from the current window, and outside a frame there is none. The window is
  // lent for the lookup and taken back afterwards; it must have been drawn once to be found.
  ImGui::GetCurrentContext()->CurrentWindow = ImGui::FindWindowByName("##launcher");
  const ImGuiID id = DeviceRowId(device);
  ImGui::GetCurrentContext()->CurrentWindow = nullptr;
  return id;
}

void ControlsTest::Focus(ControlsDevice device, int row) {
  // Settled before, so that the row exists, and after, so that the focus has arrived before the
  // keys are pressed.
  launcher.Settle();
  RequestFocus(RowId(device), /*show_ring=*/true);
  launcher.Settle();
  launcher.Press(SDLK_RIGHT);
  for (int i = 0; i < row; ++i) launcher.Press(SDLK_DOWN);
}

void ControlsTest::Press(std::initializer_list<SDL_Keycode> keys) {
  for (const SDL_Keycode key : keys) launcher.Press(key);
}

}  // namespace launcher
