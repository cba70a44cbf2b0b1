// D3D stamps a fence into the header of each resource that it unbinds. Made through the physical
// view, the store trips no write watch, and the renderer does not upload the page again.
#pragma once

#include "qor/ppc/context.h"

// True: the fence is stored.
bool HalvornStreamSourceFenceHook(PPCRegister& fence, PPCRegister& header);
bool HalvornIndicesFenceHook(PPCRegister& fence, PPCRegister& header);
bool HalvornTextureFenceHook(PPCRegister& fence, PPCRegister& header);
