// The title's entry point, which runs the scene that the flag sample_scene names, a frame for each
// vertical blank.
#pragma once

#include <span>

#include "qor/ppc/image_info.h"

namespace sample {

std::span<const qor::GuestFunctionEntry> MainLoopFunctions();

}  // namespace sample
