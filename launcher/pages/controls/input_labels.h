// How a key and a controller's button are shown to the player.
#pragma once

#include <SDL3/SDL_gamepad.h>

#include "launcher/controls/key_strings.h"
#include "launcher/pages/controls/row_widgets.h"
#include "launcher/text/texts.h"

namespace launcher {

// What that family of pads prints on the control.
ControlLabel MakeControlLabel(int code, SDL_GamepadType type);

// One entry of a key string. Letters, digits and punctuation follow the keyboard's layout.
ControlLabel KeyDisplayText(std::string_view entry, const Texts& texts);
const char* ModifierWord(ModifierBits bit, const Texts& texts);

}  // namespace launcher
