// The console's memory: a 4 GiB virtual view for guest code and a 512 MiB physical view for the
// GPU.
//
// The virtual view shows physical memory three times, from 0xA0000000, 0xC0000000 and 0xE0000000.
// Only writes through those windows are watched; a write through the physical view goes unnoticed.
// Below the windows there are the heap (from 0x40000000) and the executable's image (0x82000000 to
// 0x84000000); other addresses must not be touched. Untouched pages cost nothing.
//
// The running runtime's object is qor::system::kernel_state()->memory(); a test may create its own.
// Only one may exist at a time. Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "qor/ppc/guest_view.h"

namespace qor::memory {

inline constexpr uint32_t kPhysicalMemorySize = 0x20000000;
inline constexpr uint32_t kPhysicalAddressMask = kPhysicalMemorySize - 1;
inline constexpr uint32_t kPhysicalWindow = 0xA0000000;  // The first of the three.
inline constexpr uint32_t kNoPhysicalAddress = 0xFFFFFFFF;

// The granularity of write watches.
constexpr size_t page_size() {
  return 4096;
}

// Told of a write to watched physical memory before it happens, on the writing thread and with the
// global critical region held. Returns the range (start, length) that it no longer needs watched,
// or (0, 0xFFFFFFFF) to leave that to the others. It may write only through the physical view.
using PhysicalMemoryInvalidationCallback = std::pair<uint32_t, uint32_t> (*)(void* context,
                                                                             uint32_t start,
                                                                             uint32_t length,
                                                                             bool exact_range);

class Memory {
 public:
  // Null when the host refuses the address space.
  static std::unique_ptr<Memory> Create();
  ~Memory();

  uint8_t* virtual_membase() const { return virtual_membase_; }
  uint8_t* physical_membase() const { return physical_membase_; }
  GuestView view() const { return GuestView(virtual_membase_); }

  uint8_t* TranslateVirtual(uint32_t address) const { return view().Host(address); }
  uint8_t* TranslatePhysical(uint32_t physical_address) const {
    return physical_membase_ + (physical_address & kPhysicalAddressMask);
  }

  // kNoPhysicalAddress for an address below the windows.
  static constexpr uint32_t GetPhysicalAddress(uint32_t address) {
    if (address < kPhysicalWindow) return kNoPhysicalAddress;
    return (address & kPhysicalAddressMask) + GuestWindowOffset(address);
  }

  // Zeroed memory that stays for the life of this object; 0 when there is no room. The first gives
  // an address below the windows, the second one in the window at kPhysicalWindow.
  uint32_t Allocate(uint32_t size, uint32_t alignment = 16);
  uint32_t AllocatePhysical(uint32_t size, uint32_t alignment = page_size());
  // Whether there is memory behind the whole of a virtual range.
  static bool IsAccessible(uint32_t address, uint32_t size);

  void* RegisterPhysicalMemoryInvalidationCallback(PhysicalMemoryInvalidationCallback callback,
                                                   void* context);
  void UnregisterPhysicalMemoryInvalidationCallback(void* handle);
  // Watches the pages of a physical range until the next write to them. Reads cannot be watched, so
  // `provide_data` must be false.
  void EnablePhysicalMemoryAccessCallbacks(uint32_t start, uint32_t length, bool notify_of_writes,
                                           bool provide_data);

 private:
  struct State;
  explicit Memory(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
  uint8_t* virtual_membase_;
  uint8_t* physical_membase_;
};

// Copies `count` 32-bit words, reversing the bytes of each. The aligned form is for addresses that
// are multiples of 32.
void copy_and_swap_32_aligned(void* destination, const void* source, size_t count);
void copy_and_swap_32_unaligned(void* destination, const void* source, size_t count);

}  // namespace qor::memory
