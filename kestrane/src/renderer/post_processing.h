// The renderer's start-up steps for antialiasing, ambient occlusion and scaling: the decisions, each
// logged, and the objects that carry them out. On the UI thread, after DecideSettings.
#pragma once

#include "kestrane/src/renderer/core.h"

namespace kestrane::renderer {

void PreparePostProcessing(Core& core);

}  // namespace kestrane::renderer
