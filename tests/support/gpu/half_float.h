// Reading back 16-bit float texels.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace test {

inline float FromHalf(uint16_t half) {
  const uint32_t sign = half >> 15, exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
  // Zeros and subnormals have no implicit leading one: 0x0001 gives 2^-24, and 0x8000 gives -0.
  if (exponent == 0) return (sign ? -1.0f : 1.0f) * std::ldexp(static_cast<float>(mantissa), -24);
  if (exponent == 0x1F) return mantissa ? NAN : (sign ? -INFINITY : INFINITY);
  // Moves the exponent bias from 15 to 127: 0x3C00 has exponent 15, which becomes 127, so the
  // result is 1.0.
  return std::bit_cast<float>((sign << 31) | ((exponent + 112) << 23) | (mantissa << 13));
}

}  // namespace test
