// The flat layer that is drawn over the stage, after the scene resolve.
#pragma once

#include "standin/title/layer_2d.h"

namespace sample::stage {

// A name plate with the song's progress, and a clock.
void DrawHud(Layer2D& layer, double seconds);

}  // namespace sample::stage
