// The float constants that a draw's vertex shader reads, in which the camera and the motion of
// objects are looked for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kestrane {

using FloatConstant = std::array<float, 4>;

struct VertexConstants {
  void Clear() {
    values.clear();
    registers.clear();
  }

  std::vector<FloatConstant> values;  // As the shader got them.
  std::vector<uint8_t> registers;     // The number of each, ascending.
};

}  // namespace kestrane
