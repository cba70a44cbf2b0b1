// How the host runs a guest vertex shader. The primitive processor chooses it for each draw, and it
// is part of a shader's modification word, so the numbers are stored in pipeline files.

#pragma once

#include <cstdint>

namespace qor::graphics {

// Any other value translates like kPlain.
enum class HostVertexKind : uint32_t {
  kPlain = 0,
  // As a tessellation evaluation shader, given the control points' indices or the patch's.
  kLinePatch1 = 1,
  kLinePatch2 = 2,
  kTrianglePatchPoints = 3,
  kTrianglePatchWhole = 4,
  kQuadPatchPoints = 5,
  kQuadPatchWhole = 6,
  // As a compute shader that only performs the memory exports, one invocation for each vertex.
  kExportCompute = 8,
  // With four host vertices for each guest primitive: host index = 4 * primitive + corner.
  kPointQuads = 9,
  kRectangleQuads = 10,
};

constexpr bool IsTessellated(HostVertexKind kind) {
  return kind >= HostVertexKind::kLinePatch1 && kind <= HostVertexKind::kQuadPatchWhole;
}

}  // namespace qor::graphics
