// Guest memory as the title's code reaches it, the way generated code does: the host address of
// guest address 0 (`base`) plus the 32-bit guest address, and every value big-endian.
//
//   const GuestView guest(base);
//   guest.Write<float>(object + kWidthOffset, guest.Read<float>(object + kWidthOffset) * 2);
//
// A view checks nothing: touching an address that is not allocated faults, as it does in the game.
#pragma once

#include <cstdint>
#include <type_traits>

#include "standin/support/byte_order.h"

namespace sample {

// From this guest address up, a guest address lies one page further on the host.
inline constexpr uint32_t kGuestOffsetWindow = 0xE0000000;
// Physical memory, as guest code sees it from here on.
inline constexpr uint32_t kPhysicalWindow = 0xA0000000;

using support::ByteSwap;
using support::LoadLittle;
using support::StoreBig;

class GuestView {
 public:
  explicit GuestView(uint8_t* base) : base_(base) {}

  uint8_t* base() const { return base_; }
  uint8_t* Host(uint32_t address) const {
    return base_ + address + (address >= kGuestOffsetWindow ? 0x1000 : 0);
  }

  template <typename T>
  T Read(uint32_t address) const {
    return support::LoadBig<T>(Host(address));
  }

  template <typename T>
  void Write(uint32_t address, std::type_identity_t<T> value) const {
    StoreBig<T>(Host(address), value);
  }

 private:
  uint8_t* base_;
};

}  // namespace sample
