// Writes the outcome of a verification window to the log.
#pragma once

#include "kestrane/src/capture/verify_window.h"

namespace kestrane::observer {

void Report(const WindowData& window);

}  // namespace kestrane::observer
