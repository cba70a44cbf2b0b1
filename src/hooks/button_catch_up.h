// Above 60 Hz a script that polls the buttons once a console frame skips frames. For the length of
// its poll, the buttons of those frames are added to each input source's word.
#pragma once

#include "qor/ppc/context.h"

void HalvornButtonRecordHook(PPCRegister& source, PPCRegister& buttons);

void HalvornButtonCatchUpHook(PPCRegister& script);
void HalvornButtonRestoreHook();

void HalvornStarPowerPollHook(PPCRegister& script);
void HalvornStarPowerPollRestoreHook();
