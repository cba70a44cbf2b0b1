// The title's entry point, which runs the scene that the flag sample_scene names, a frame for each
// vertical blank.
#pragma once

#include <span>

#include "qor/ppc/image_info.h"

namespace sample {

// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kEntryPoint = 0x820E0010;
PPCFunc Main;
inline constexpr qor::GuestFunctionEntry kMainLoopRows[] = {{kEntryPoint, Main}};

}  // namespace sample
