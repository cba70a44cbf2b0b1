// A guest render target or depth-stencil surface, as read from the game's D3D surface object. On
// the console it is no more than a place in the EDRAM. All zero means no surface.

#pragma once

#include <cstdint>

namespace kestrane::renderer {

struct GuestSurface {
  uint32_t address = 0;       // Of the D3D object.
  uint32_t surface_info = 0;  // As RB_SURFACE_INFO: pitch and multisampling.
  uint32_t info = 0;          // As RB_COLOR_INFO or RB_DEPTH_INFO: EDRAM base and format.
  uint32_t width = 0;
  uint32_t height = 0;
  bool is_depth = false;

  bool operator==(const GuestSurface&) const = default;
};

}  // namespace kestrane::renderer
