// The runtime's operations answer with a 32-bit status.
#pragma once

#include <cstdint>

namespace qor {

constexpr bool IsFailure(uint32_t status) {
  return status >= 0x40000000;
}

}  // namespace qor
