// The index patterns that do not depend on guest data, made once and long enough for any draw:
// strips of four vertices for expanded points and rectangles, and the triangles of a fan and of a
// quad list drawn without indices.

#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::graphics {

// The indices of `count` four-vertex strips with a restart between each two.
constexpr uint32_t ExpansionIndexCount(uint32_t count) {
  return count == 0 ? 0 : count * 5 - 1;
}

class BuiltinIndices {
 public:
  struct Patterns {
    bool points = false;
    bool rectangles = false;
    bool fans = false;
    bool quads = false;
  };

  BuiltinIndices() = default;
  explicit BuiltinIndices(Patterns patterns);

  // Byte offsets. The strips have 32-bit indices, the other two patterns 16-bit ones.
  size_t expansion_offset() const { return 0; }
  size_t fan_offset() const { return size_t{ExpansionIndexCount(strips_)} * sizeof(uint32_t); }
  size_t quad_offset() const { return fan_offset() + size_t{triangles_} * 3 * sizeof(uint16_t); }
  size_t size() const { return quad_offset() + size_t{quads_} * 6 * sizeof(uint16_t); }

  // Writes size() bytes.
  void Fill(void* memory) const;

 private:
  uint32_t strips_ = 0;
  uint32_t triangles_ = 0;
  uint32_t quads_ = 0;
};

}  // namespace qor::graphics
