// Bit scans and number conversions of the console's GPU.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace qor {

constexpr uint32_t lzcnt(uint32_t value) {
  return std::countl_zero(value);
}

// Stores the position of the lowest set bit; false when no bit is set.
constexpr bool bit_scan_forward(uint32_t value, uint32_t* index) {
  *index = std::countr_zero(value);
  return value != 0;
}

// Signed 16.8 fixed point by Direct3D 11's rules: saturating, ties to even, NaN as 0.
inline int32_t FloatToD3D11Fixed16p8(float value) {
  constexpr float kLimit = 1 << 23;
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::lrint(std::fmin(std::fmax(value * 256, -kLimit), kLimit - 1)));
}

}  // namespace qor
