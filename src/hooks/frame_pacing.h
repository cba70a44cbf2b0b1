// What the game counts in frames keeps the console's speed when the vertical blank is not 60 Hz.
#pragma once

#include "qor/ppc/context.h"

// A script's wait of so many frames ends by the clock.
void HalvornFrameWaitBeginHook(PPCRegister& script, PPCRegister& frames);
void HalvornFrameWaitCountHook(PPCRegister& script, PPCRegister& frames_left);

// Replace the value that the game kept from the previous frame with that of a console frame ago.
void HalvornConsoleFrameValueHook(PPCRegister& key, PPCRegister& value, PPCRegister& previous);
void HalvornConsoleFrameValue2Hook(PPCRegister& key, PPCRegister& value, PPCRegister& previous);

// Numbers of frames become numbers of vertical blanks.
void HalvornFrameCountScaleHook(PPCRegister& count);
void HalvornFrameCountScale2Hook(PPCRegister& count);
void HalvornFrameCountScale3Hook(PPCRegister& count);
// For a counter that the game compares with 5.
void HalvornFiveFrameCountHook(PPCRegister& counter);

// Steps for each frame: a double, a single, and an integer whose fraction is carried over.
void HalvornFrameTimeScaleHook(PPCRegister& step);
void HalvornFrameTimeScale2Hook(PPCRegister& step);
void HalvornFrameStepCarryHook(PPCRegister& step);

void HalvornFrameDeltaClampHook(PPCRegister& delta);
void HalvornWrapSixtyHook(PPCRegister& value);
void HalvornFrameDecayHook(PPCRegister& factor);
