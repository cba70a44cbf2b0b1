// The camera parameters of a perspective projection, read from a world-view-projection or a
// projection matrix (row by row, applied to column vectors).
#pragma once

#include <array>

namespace kestrane {

// 16 values, row by row, applied to column vectors (x, y, z, 1).
using Matrix = std::array<double, 16>;

struct Perspective {
  // View-space depth = depth_multiplier / (depth_offset - stored depth).
  float depth_multiplier = 0;
  float depth_offset = 0;
  float tan_half_x = 0;  // Of the field of view across x ...
  float tan_half_y = 0;  // ... and across y.
  float near = 0;
  float far = 0;  // The largest finite float when the far plane is at infinity.
  bool reversed_depth = false;  // Depth 1 lies at the near plane.
};

// False for anything but a plausible perspective camera: no w row, a field of view or an aspect
// beyond what games use, or near and far planes that make no sense.
bool ReadPerspective(const Matrix& matrix, Perspective& perspective);

}  // namespace kestrane
