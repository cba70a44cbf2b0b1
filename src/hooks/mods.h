// The launcher's mods of the highway, as edits of the script globals that the game builds it from.
#pragma once

#include "qor/ppc/context.h"

namespace halvorn::mods {

// Reads the flags and queues the edits, once per process whoever calls it; it must be called
// before the game runs its first script.
void Configure();

}  // namespace halvorn::mods

// True: the cut-out of the venue under a see-through highway is not drawn.
bool HalvornHighwayPrepassHook(PPCRegister& result, PPCRegister& script);
