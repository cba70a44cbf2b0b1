// Skips the boot videos and the legal notice's wait.
#pragma once

#include "qor/ppc/context.h"

namespace halvorn {

// How long a wait of the script with this checksum is to last.
uint32_t IntroWaitMs(uint32_t script, uint32_t ms);

}  // namespace halvorn

// The low byte of `play` says whether the movie that the stack frame names is played.
void HalvornPlayMovieHook(PPCRegister& stack, PPCRegister& play);
