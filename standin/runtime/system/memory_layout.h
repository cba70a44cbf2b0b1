// Where the stand-in runtime keeps guest memory, for its own code, its plug-in and its tests.
#pragma once

#include <cstdint>

#include "qor/memory/memory.h"

namespace qor::memory {

inline constexpr uint32_t kPhysicalMemorySize = 0x20000000;
inline constexpr uint32_t kPhysicalAddressMask = kPhysicalMemorySize - 1;
inline constexpr uint32_t kPhysicalWindow = 0xA0000000;  // The first of the three.
inline constexpr uint32_t kNoPhysicalAddress = 0xFFFFFFFF;
// From here up, host and physical addresses lie one page further.
inline constexpr uint32_t kShiftedWindow = 0xE0000000;

constexpr uint32_t WindowShift(uint32_t address) {
  return address >= kShiftedWindow ? 0x1000 : 0;
}

inline uint8_t* TranslatePhysical(const Memory& memory, uint32_t physical_address) {
  return memory.physical_membase() + (physical_address & kPhysicalAddressMask);
}

// Whether there is memory behind the whole of a virtual range.
bool IsAccessible(uint32_t address, uint32_t size);

}  // namespace qor::memory
