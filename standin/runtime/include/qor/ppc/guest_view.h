// Guest memory as guest code sees it: 32-bit addresses and big-endian values.
//
//   const qor::GuestView guest(base);
//   guest.Write<float>(object + kWidthOffset, guest.Read<float>(object + kWidthOffset) * 2);
//
// Nothing is checked: touching an address that is not allocated faults, as it does in the game.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "common/byte_order.h"

namespace qor {

// From this guest address up, both host and physical addresses lie one page further.
inline constexpr uint32_t kGuestOffsetWindow = 0xE0000000;

constexpr uint32_t GuestWindowOffset(uint32_t address) {
  return address >= kGuestOffsetWindow ? 0x1000 : 0;
}

class GuestView {
 public:
  // `base` is the host address of guest address 0.
  explicit GuestView(uint8_t* base) : base_(base) {}

  // The running runtime's memory; nothing before the runtime is set up.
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

}  // namespace qor
