// Declaring the program's flags.
#pragma once

#include "qor/cvar.h"
