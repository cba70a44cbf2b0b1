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

inline constexpr uint32_t kHeapBase = 0x40000000;
inline constexpr uint32_t kHeapSize = 0x10000000;
inline constexpr uint32_t kImageBase = 0x82000000;
inline constexpr uint32_t kImageSize = 0x02000000;
// The windows onto physical memory. The last one's guest addresses and physical addresses are both
// shifted by a page, so on the host it begins with physical address 0 like the others.
inline constexpr uint32_t kWindows[] = {kPhysicalWindow, 0xC0000000, kShiftedWindow};

// Whether there is memory behind the whole of a virtual range.
constexpr bool IsAccessible(uint32_t address, uint32_t size) {
  const uint64_t start = uint64_t{address} + WindowShift(address);
  const auto within = [&](uint64_t base, uint64_t length) {
    return start >= base && start + size <= base + length;
  };
  if (within(kHeapBase, kHeapSize) || within(kImageBase, kImageSize)) return true;
  for (const uint32_t window : kWindows) {
    if (within(window, kPhysicalMemorySize)) return true;
  }
  return false;
}

}  // namespace qor::memory
