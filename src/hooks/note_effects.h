// Hides the effects of a hit note, by keeping the game from spawning them.
#pragma once

#include "qor/ppc/context.h"

// True: the effect is not spawned.
bool HalvornHitBurstHook(PPCRegister& effect_name);
bool HalvornOpenNoteWaveHook(PPCRegister& parameters);

void HalvornSustainSparksHook(PPCRegister& stack);
