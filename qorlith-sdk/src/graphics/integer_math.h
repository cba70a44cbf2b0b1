// Rounding of unsigned sizes.

#pragma once

#include <concepts>
#include <type_traits>

namespace qor::graphics {

// T is deduced from value alone. The divisor must not be zero and value + divisor - 1 must not
// wrap. DivideUp(65, 64) is 128 / 64 = 2.
template <std::unsigned_integral T>
constexpr T DivideUp(T value, std::type_identity_t<T> divisor) {
  return (value + divisor - 1) / divisor;
}

template <std::unsigned_integral T>
constexpr T AlignUp(T value, std::type_identity_t<T> multiple) {
  return DivideUp(value, multiple) * multiple;
}

template <std::unsigned_integral T>
constexpr T AlignDown(T value, std::type_identity_t<T> multiple) {
  return value / multiple * multiple;
}

}  // namespace qor::graphics
