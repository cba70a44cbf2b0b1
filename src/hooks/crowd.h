// The script of the crowd's claps adds the player's calibration to its waits, and so claps late.
// This takes it out again.
#pragma once

#include "qor/ppc/context.h"

// Sees the timed waits of every script, and so also serves the skipping of the intro.
void HalvornScriptWaitSecondsHook(PPCRegister& wait_ms, PPCRegister& script);
