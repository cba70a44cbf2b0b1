// Keeps the one-player HUD's score multiplier against the edge of a highway whose shape was
// changed.
#pragma once

#include "qor/ppc/context.h"

namespace halvorn::mods {

struct HighwayShape;

// `shape` is the one-player highway before it is scaled. To be called before the HUD is built.
void MoveHudWithHighway(const HighwayShape& shape, double scale);

}  // namespace halvorn::mods

void HalvornHudLayoutHook(PPCRegister& element);
