// The stage's textures, painted at start-up. All are tiled and, but for `white`, have mips.
#pragma once

#include "standin/title/d3d/device.h"

namespace sample::stage {

// How the highway's texture is divided across.
inline constexpr int kLanes = 5;
inline constexpr float kRailShare = 0.025f;  // Of its width, on either side.

struct Textures {
  explicit Textures(d3d::Device& device);

  d3d::Texture white;
  // DXT1.
  d3d::Texture planks;
  d3d::Texture bricks;
  d3d::Texture speaker;
  // With alpha.
  d3d::Texture highway;  // All lanes across, and one beat along.
  d3d::Texture glow;
};

}  // namespace sample::stage
