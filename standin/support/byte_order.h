// Loads and stores of numbers in a stated byte order, at any alignment, for the stand-ins' code:
// the guest's values are big-endian, the host's little-endian. They check no bounds.
//
//   const uint32_t word = support::LoadBig<uint32_t>(packet);
//   support::StoreBig<uint16_t>(record + offset, unit);
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace support {

static_assert(std::endian::native == std::endian::little);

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

template <typename T>
T LoadLittle(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <typename T>
T LoadBig(const void* source) {
  return ByteSwap(LoadLittle<T>(source));
}

template <typename T>
void StoreLittle(void* target, T value) {
  std::memcpy(target, &value, sizeof value);
}

template <typename T>
void StoreBig(void* target, T value) {
  StoreLittle(target, ByteSwap(value));
}

}  // namespace support
