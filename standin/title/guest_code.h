// What every source of the translated game sees first, compiled once for all of them: the
// register file and the guest function table's rows, guest memory, and the hooks and overrides of
// the game program, which the game's functions call by name.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qor/ppc/context.h"
#include "qor/ppc/image_info.h"
#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
