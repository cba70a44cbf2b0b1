// Switches for the effects that the game lays over the finished 3D scene.
#pragma once

#include "qor/ppc/context.h"

void HalvornScreenFxMaskHook(PPCRegister& mask);
// True: skip the colour correction but still copy the scene, which the renderer applies its
// ambient occlusion and reduced 3D scene at.
bool HalvornSceneCopyHook(PPCRegister& settings);
// True: skip what follows that copy.
bool HalvornColorCorrectionOffHook();
