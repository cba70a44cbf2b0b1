#pragma once

// Loads and stores of integers and floats in a stated byte order, at any alignment. They check no
// bounds: read bytes that come from outside through ByteReader.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace common {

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

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace common
