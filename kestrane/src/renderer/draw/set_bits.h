// For walking the masks in which shaders say what they use.
#pragma once

#include <bit>
#include <cstdint>

namespace kestrane {

// Calls `visit(number)` for each set bit, lowest first.
template <typename Visit>
void ForEachSetBit(uint32_t mask, Visit visit) {
  for (; mask != 0; mask &= mask - 1) visit(static_cast<uint32_t>(std::countr_zero(mask)));
}

}  // namespace kestrane
