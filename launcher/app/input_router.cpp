/*
 * Passes an event first to the controller list, then to the App, and to ImGui if the App did not
 * take it. PrepareFrame tells ImGui's back end which controller to read and switches its
 * navigation on once the buttons are released.
 */
#include "launcher/app/input_router.h"

#include <SDL3/SDL_events.h>
#include <imgui_impl_sdl3.h>

#include "launcher/app/app.h"
#include "launcher/base/log.h"
#include "launcher/controls/controllers.h"

namespace launcher {
namespace {

// From SDL, since ImGui learns of a press only in the frame that would act on it.
bool AnyButtonDown(SDL_Gamepad* gamepad) {
  if (!gamepad) return false;
  // Paddles and other extra buttons come after the D-pad in SDL's order and do not count, nor do
  // sticks and triggers, which are axes.
  for (int button = SDL_GAMEPAD_BUTTON_SOUTH; button <= SDL_GAMEPAD_BUTTON_DPAD_RIGHT; ++button) {
    if (SDL_GetGamepadButton(gamepad, static_cast<SDL_GamepadButton>(button))) return true;
  }
  return false;
}

void TrackControllers(const SDL_Event& event) {
  const bool added = event.type == SDL_EVENT_GAMEPAD_ADDED;
  if (added || event.type == SDL_EVENT_GAMEPAD_REMOVED) {
    const SDL_JoystickID id = event.gdevice.which;
    const char* name = SDL_GetGamepadNameForID(id);
    LogLine("controller {}: {}{}", added ? "connected" : "disconnected", name ? name : "?",
            added && IsGameInputTwin(id) ? " (GameInput's twin of another: left out)" : "");
  } else if (event.type != SDL_EVENT_JOYSTICK_ADDED) {
    return;
  }
  RefreshControllers();
}

}  // namespace

void InputRouter::Route(const SDL_Event& event) {
  TrackControllers(event);
  if (!app_.game_running && !app_.HandleEvent(event)) ImGui_ImplSDL3_ProcessEvent(&event);
}

void InputRouter::PrepareFrame() {
  SDL_Gamepad* gamepad = NavigationGamepad();
  ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, &gamepad, gamepad ? 1 : 0);

  const bool elsewhere = app_.CapturesInput() || app_.game_running;
  // Stays true once the buttons are up, so later presses navigate; a capture or the game clears
  // it, and a button still held afterwards keeps it false. Having no controller counts as
  // released.
  released_ = !elsewhere && (released_ || !AnyButtonDown(gamepad));
  ImGuiConfigFlags& flags = ImGui::GetIO().ConfigFlags;
  flags &= ~ImGuiConfigFlags_NavEnableGamepad;
  if (released_) flags |= ImGuiConfigFlags_NavEnableGamepad;
}

}  // namespace launcher
