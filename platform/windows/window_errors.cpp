#include "platform/window_errors.h"

namespace platform {

void KeepRunningOnWindowSystemErrors() {}  // A refused window call returns its failure instead.

}  // namespace platform
