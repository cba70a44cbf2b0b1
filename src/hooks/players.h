// Which controller plays with the profile, and what kind of controller the game takes it for.
#pragma once

#include "qor/ppc/context.h"

namespace halvorn {

// Once a frame, from one guest thread: whether the title screen shows with no pop-up over it. The
// controller that presses a button there becomes the profile's.
void SetTitleScreen(bool title_screen);

}  // namespace halvorn

// Makes the game ask a slot for its kind again, once another kind of controller has played it.
void HalvornControllerPortHook(PPCRegister& slot);
