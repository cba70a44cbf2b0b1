// Writing to the runtime's log from the program's own code.
#pragma once

#include "qor/logging.h"
