// Where the highway lies and how it looks, worked out from the script globals that describe it.
#pragma once

#include <cstdint>

#include "standin/title/scripts.h"
#include "standin/title/stage/geometry.h"

namespace sample::stage {

// A point on the highway is `across` from -1 to 1, and `along` from 0 at the strike line to 1 at
// the far end.
struct HighwayLayout {
  Vec3 Point(float across, float along) const {
    return strike + run * along + Vec3{across * half_width, 0, 0};
  }

  Vec3 strike;
  Vec3 run;  // From there to the far end.
  float half_width;
  float near_end;  // Along it; just off the screen.
  // These two are 1 for the console's highway.
  float note_size;
  float time_shown;
  uint32_t rgb;
  float alpha;  // Up to 255.
};

HighwayLayout LoadHighwayLayout(Scripts& scripts);

}  // namespace sample::stage
