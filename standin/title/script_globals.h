#pragma once

#include "standin/title/script_heap.h"

namespace sample {

// The title's script data: highways, colours, scroll times and the HUD's layout, as on the console.
void DefineGlobals(ScriptHeap& heap);

}  // namespace sample
