// The rows for one controller.
#pragma once

#include "launcher/pages/controls/panel.h"

namespace launcher {

// What the controller is, or for a gamepad what the player has made it.
Instrument PartOfController(const LauncherOptions& options, SDL_JoystickID id);

// Its instrument, the whammy bar and tilt, and the button for each function.
void ControllerMappingView(Panel& panel, SDL_JoystickID id);

// The same for the song actions of action_mapping.h. No page shows it.
void SongActionsView(Panel& panel, SDL_JoystickID id);

}  // namespace launcher
