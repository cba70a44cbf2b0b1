// The game takes a reported 50 MHz timebase for the 49.875 MHz of the early consoles. Ours does run
// at 50 MHz, so the audio would drift away from the notes.
#pragma once

#include "qor/ppc/context.h"

// `suspect` is the frequency that the game would replace.
void HalvornTimerFrequencyHook(PPCRegister& suspect);
