// How the host runs a guest vertex shader. The primitive processor chooses it for each draw, and it
// is part of a shader's modification word, so the numbers are stored in pipeline files.

#pragma once

#include <cstdint>

namespace qor::graphics {

enum class HostVertexKind : uint32_t {
  kPlain = 0,
  // Tessellation evaluation, given the indices of the control points or one of the whole patch.
  kLinePatch1 = 1,
  kLinePatch2 = 2,
  kTrianglePatchPoints = 3,
  kTrianglePatchWhole = 4,
  kQuadPatchPoints = 5,
  kQuadPatchWhole = 6,
  // A compute shader that only performs the memory exports.
  kExportCompute = 8,
  // Four host vertices for each guest point or rectangle.
  kPointQuads = 9,
  kRectangleQuads = 10,
};

}  // namespace qor::graphics
