// The 32-bit statuses of the runtime's operations.
#pragma once

#include <cstdint>

namespace qor {

using Status = uint32_t;

inline constexpr Status kStatusSuccess = 0;
inline constexpr Status kStatusTimeout = 0x00000102;
inline constexpr Status kStatusUnsuccessful = 0xC0000001;
inline constexpr Status kStatusInvalidParameter = 0xC000000D;
inline constexpr Status kStatusNoSuchFile = 0xC000000F;
inline constexpr Status kStatusNoMemory = 0xC0000017;
inline constexpr Status kStatusAccessDenied = 0xC0000022;
inline constexpr Status kStatusFileCorrupt = 0xC0000102;

// kStatusTimeout (0x102) lies below the limit and does not count as a failure, so callers must
// compare for it themselves. The statuses from 0xC0000001 up do count.
constexpr bool Failed(Status status) {
  return status >= 0x40000000;
}

}  // namespace qor
