// Guest memory as the title's code reaches it, the way generated code does: the host address of
// guest address 0 (`base`) plus the 32-bit guest address, and every value big-endian.
//
//   const GuestView guest(base);
//   guest.Write<float>(object + kWidthOffset, guest.Read<float>(object + kWidthOffset) * 2);
//
// A view checks nothing: touching an address that is not allocated faults, as it does in the game.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sample {

static_assert(std::endian::native == std::endian::little);

// From this guest address up, a guest address lies one page further on the host.
inline constexpr uint32_t kGuestOffsetWindow = 0xE0000000;
// Physical memory, as guest code sees it from here on.
inline constexpr uint32_t kPhysicalWindow = 0xA0000000;

template <typename T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T>
constexpr T ByteSwap(T value) {
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(value)));
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
  } else {
    return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
  }
}

// At any alignment.
template <typename T>
T LoadHost(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <typename T>
void StoreBig(void* target, T value) {
  value = ByteSwap(value);
  std::memcpy(target, &value, sizeof value);
}

class GuestView {
 public:
  explicit GuestView(uint8_t* base) : base_(base) {}

  uint8_t* base() const { return base_; }
  uint8_t* Host(uint32_t address) const {
    return base_ + address + (address >= kGuestOffsetWindow ? 0x1000 : 0);
  }

  template <typename T>
  T Read(uint32_t address) const {
    return ByteSwap(LoadHost<T>(Host(address)));
  }

  template <typename T>
  void Write(uint32_t address, std::type_identity_t<T> value) const {
    StoreBig<T>(Host(address), value);
  }

 private:
  uint8_t* base_;
};

}  // namespace sample
