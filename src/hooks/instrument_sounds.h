// What the whammy bar and a missed note do to the sound of the player's own instrument.
#pragma once

#include <string>

#include "qor/ppc/context.h"

namespace halvorn::mods {

// Asks for the tracking of scripts that the miss hooks need. Returns a piece of the summary of
// mods.
std::string ConfigureSounds();

}  // namespace halvorn::mods

void HalvornWhammySoundHook(PPCRegister& bend);

// The first keeps the game from muting the track; the second, later in the same call, lowers it.
void HalvornMissVolumeHook(PPCRegister& tracks, PPCRegister& player, PPCRegister& audible);
void HalvornMissVolumeSingleHook(PPCRegister& tracks, PPCRegister& target, PPCRegister& seconds);
