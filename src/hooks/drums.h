// Every drum kit plays on five lanes, unless the launcher has marked it as a four-lane kit.
#pragma once

#include "qor/ppc/context.h"

void HalvornDrumKitLanesHook(PPCRegister& type, PPCRegister& device);
