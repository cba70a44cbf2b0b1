// What the stand-in's GPU plug-in exports and its runtime looks up by name: a new graphics system,
// or null for a back end that it does not have. It is between the two alone; the program loads a
// plug-in through LoadGpuPlugin (qor/system/gpu_plugin.h).
#pragma once

#include "qor/graphics/graphics_system.h"

extern "C" qor::system::IGraphicsSystem* QorCreateGraphicsSystem(const char* backend);
