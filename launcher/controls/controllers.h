// The controllers that the launcher keeps open, and the one among them that navigates. For the UI
// thread, with SDL's gamepad subsystem started unless said otherwise.
#pragma once

#include <SDL3/SDL_gamepad.h>

#include <string>
#include <vector>

#include "launcher/controls/pad_bindings.h"

namespace launcher {

// Opens the gamepads that have come and closes those that have gone. When the navigating one is
// gone, the first takes over.
void RefreshControllers();

// The launcher holds no controller while the game runs: these end and start SDL's gamepad
// subsystem.
void CloseControllers();
void StartControllers();
// Once GameInput's installer has ended, starts the controllers afresh with whatever it brought.
void RestartControllersAfterInstaller();

// Null when there is none. Valid until the next refresh.
SDL_Gamepad* NavigationGamepad();
bool IsNavigationGamepad(SDL_JoystickID id);
// Does nothing for a gamepad that is not open.
void SetNavigationGamepad(SDL_JoystickID id);

// A twin is GameInput's duplicate of a controller that another of SDL's drivers presents too.
std::vector<SDL_JoystickID> ListGamepadsWithoutTwins();
bool IsGameInputTwin(SDL_JoystickID id);

std::string ControllerGuidText(SDL_JoystickID id);

// The key is the serial number or else the GUID, so it is the same after every reconnection.
PadIdentity IdentifyPad(SDL_JoystickID id);

// Made as a guitar or a drum kit, unlike a gamepad that the player has given such a part.
bool IsInstrument(SDL_JoystickID id);
bool IsPs3Guitar(SDL_JoystickID id);

// Every joystick, for the log.
std::string DescribeControllers();

}  // namespace launcher
