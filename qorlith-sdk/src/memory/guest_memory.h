// Guest memory as the program reaches it: through the runtime's memory object, with 32-bit guest
// addresses and big-endian values.
//
//   const auto guest = qor::GuestView::Current();
//   if (!guest) return false;  // No runtime yet.
//   guest->Write<float>(object + kWidthOffset, guest->Read<float>(object + kWidthOffset) * 2);
//
// A view checks nothing: touching an address that is not allocated faults, as it does in the game.
// IsCommitted says beforehand whether an access can be made. Every function may be called from any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "common/byte_order.h"
#include "qor/memory/memory.h"

namespace qor {

// From this guest address up, generated code finds a guest address one page further on the host,
// and the physical address is one page further too.
inline constexpr uint32_t kGuestOffsetWindow = 0xE0000000;

constexpr uint32_t GuestWindowOffset(uint32_t address) {
  return address >= kGuestOffsetWindow ? 0x1000 : 0;
}

class GuestView {
 public:
  // `base` is the host address of guest address 0: the memory object's virtual membase.
  explicit GuestView(uint8_t* base) : base_(base) {}

  // The running runtime's memory; nothing before the kernel state, its memory object and its
  // virtual membase exist.
  static std::optional<GuestView> Current();

  uint8_t* base() const { return base_; }
  uint8_t* Host(uint32_t address) const { return base_ + address + GuestWindowOffset(address); }

  template <typename T>
  T Read(uint32_t address) const {
    return common::LoadBig<T>(Host(address));
  }

  template <typename T>
  void Write(uint32_t address, std::type_identity_t<T> value) const {
    common::StoreBig<T>(Host(address), value);
  }

 private:
  uint8_t* base_;
};

namespace guest {

// Physical memory: 512 MiB, seen by guest code three times, from 0xA0000000 on.
inline constexpr uint32_t kPhysicalMemorySize = 0x20000000;
inline constexpr uint32_t kPhysicalAddressMask = kPhysicalMemorySize - 1;
inline constexpr uint32_t kPhysicalWindow = 0xA0000000;
// What Memory::GetPhysicalAddress gives for an address with no physical memory behind it.
inline constexpr uint32_t kNoPhysicalAddress = 0xFFFFFFFF;
// The first 64 KiB are never guest data; a pointer into them is a stale one.
inline constexpr uint32_t kLowestDataAddress = 0x10000;

// The host address of a physical address. A store made there bypasses the write watches that the
// renderers keep on the virtual view.
inline uint8_t* PhysicalHost(const memory::Memory& memory, uint32_t physical_address) {
  return memory.physical_membase() + (physical_address & kPhysicalAddressMask);
}

// Whether `size` bytes at a guest address may be touched: a runtime is set up, the address is not
// in the first 64 KiB, and every host page behind it is committed and readable. A watched page is
// read-only until a write faults into its watch, which lets the write through.
bool IsCommitted(uint32_t address, uint32_t size);

}  // namespace guest
}  // namespace qor
