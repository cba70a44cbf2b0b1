// Follows which script runs on each thread and which globals it refers to. That is when queued
// changes to the globals land, and how only the menus' scripts come to see the debug menu enabled.
#pragma once

#include "qor/ppc/context.h"

// True: the component is filled, and the game need not resolve it.
bool HalvornButtonCheatsHook(PPCRegister& component);

// Around the run of a script.
void HalvornDebugScriptPushHook(PPCRegister& script);
void HalvornDebugScriptPopHook();
