#include "platform/window_errors.h"

namespace platform {

void PrintWindowSystemErrors() {}  // A refused window call returns its failure to the caller.

}  // namespace platform
