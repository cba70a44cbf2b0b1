// Two overrides that move the mixing of each block of sound from the mixer thread of the game,
// which may come late, to the moment when the sound device asks for the block.
#pragma once

#include "qor/ppc/context.h"

// The guest function table names them, with the same linkage as every other override.
extern "C" {
// In place of the audio callback, 0x82228A38.
PPCFunc FmodMixOnAudioWorker;
// In place of the mix step, 0x82280600.
PPCFunc FmodMixStepOverride;
}
