// Compiled ahead of each of the runtime's sources and of its ImGui: the functions that the installed
// imgui.h declares are exported, and those that only ImGui's internal header adds stay inside.
#pragma once

#include "qor/export.h"

#define IMGUI_API QOR_API
#include "imgui.h"
#undef IMGUI_API
#define IMGUI_API
