// Two optional changes to how the game judges a guitarist's frets.
#pragma once

#include "qor/ppc/context.h"

// The endless front end: a player who has changed frets is seen to change them again in every
// frame, so that a hammer-on held early counts as it enters the hit window. The clear hooks end
// that.
void HalvornFrontEndHook(PPCRegister& stack, PPCRegister& player);
void HalvornFrontEndClearHook(PPCRegister& player);
void HalvornFrontEndClear2Hook(PPCRegister& player);
void HalvornFrontEndClear3Hook(PPCRegister& player);

// Adds to `held` the frets of a sustain that were let go a moment ago.
void HalvornSustainHeldHook(PPCRegister& held, PPCRegister& excluded, PPCRegister& player);
