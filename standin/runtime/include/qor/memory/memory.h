// The console's memory: a 4 GiB virtual view for guest code, based at virtual_membase(), and a
// 512 MiB physical view for the GPU, based at physical_membase().
//
// The virtual view shows physical memory three times, from 0xA0000000, 0xC0000000 and 0xE0000000
// (the last one page further on the host). Only writes through those windows are watched; a write
// through the physical view goes unnoticed. Below the windows there are the heap (from 0x40000000)
// and the executable's image (0x82000000 to 0x84000000); other addresses must not be touched.
// Untouched pages cost nothing.
//
// The running runtime's object is qor::system::kernel_state()->memory(); a test may create its own.
// Only one may exist at a time. Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "qor/export.h"

namespace qor::memory {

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

class QOR_API Memory {
 public:
  // Null when the host refuses the address space.
  static std::unique_ptr<Memory> Create();
  ~Memory();

  uint8_t* virtual_membase() const { return virtual_membase_; }
  uint8_t* physical_membase() const { return physical_membase_; }

  // The host address of a guest address, as translated code reaches it.
  uint8_t* TranslateVirtual(uint32_t address) const;

  // 0xFFFFFFFF for an address below the windows.
  static uint32_t GetPhysicalAddress(uint32_t address);

  // Zeroed memory that stays for the life of this object; 0 when there is no room. The first gives
  // an address below the windows, the second one in the window at kPhysicalWindow.
  uint32_t Allocate(uint32_t size, uint32_t alignment = 16);
  uint32_t AllocatePhysical(uint32_t size, uint32_t alignment = page_size());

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
QOR_API void copy_and_swap_32_aligned(void* destination, const void* source, size_t count);
QOR_API void copy_and_swap_32_unaligned(void* destination, const void* source, size_t count);

}  // namespace qor::memory
