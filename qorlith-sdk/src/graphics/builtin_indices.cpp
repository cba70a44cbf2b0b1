/*
 * Sizes and writes the shared index patterns. Fill must write them in the order that the header's
 * offsets assume: strips, fan triangles, quads. The 32-bit strips come first, which leaves the
 * 16-bit indices aligned.
 */
#include "qorlith-sdk/src/graphics/builtin_indices.h"

#include <initializer_list>

namespace qor::graphics {
namespace {

// A draw's vertex count is a 16-bit field.
constexpr uint32_t kMaxVertices = 0xFFFF;
constexpr uint32_t kRestart = 0xFFFFFFFF;

}  // namespace

// A point takes one vertex, a rectangle three and a quad four, so the counts are 65535, 21845 and
// 16383. The longer strip run for points also serves rectangles.
BuiltinIndices::BuiltinIndices(Patterns patterns)
    : strips_(patterns.points       ? kMaxVertices
              : patterns.rectangles ? kMaxVertices / 3
                                    : 0),
      triangles_(patterns.fans ? kMaxVertices - 2 : 0),
      quads_(patterns.quads ? kMaxVertices / 4 : 0) {}

void BuiltinIndices::Fill(void* memory) const {
  auto* wide = static_cast<uint32_t*>(memory);
  for (uint32_t strip = 0; strip < strips_; ++strip) {
    if (strip != 0) *wide++ = kRestart;
    for (const uint32_t corner : {0, 1, 2, 3}) *wide++ = strip * 4 + corner;
  }
  // The highest index from here on is 65534, so 16 bits suffice.
  auto* narrow = reinterpret_cast<uint16_t*>(wide);
  for (uint32_t triangle = 0; triangle < triangles_; ++triangle) {
    for (const uint32_t vertex : {triangle + 1, triangle + 2, 0u})
      *narrow++ = static_cast<uint16_t>(vertex);
  }
  for (uint32_t quad = 0; quad < quads_; ++quad) {
    for (const uint32_t corner : {0, 1, 2, 0, 2, 3})
      *narrow++ = static_cast<uint16_t>(quad * 4 + corner);
  }
}

}  // namespace qor::graphics
