// A copy of the console GPU's registers in host byte order, and the table of their names.

#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "qorlith-sdk/src/graphics/registers.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics {

// 80 KiB, so keep it off the stack. It has no lock: each copy belongs to one thread.
struct RegisterFile {
  static constexpr uint32_t kCount = reg::kCount;

  std::array<uint32_t, kCount> values{};

  void Clear() { values.fill(0); }

  uint32_t& operator[](uint32_t index) { return values[index]; }
  const uint32_t& operator[](uint32_t index) const { return values[index]; }

  // T is float or one of the field structures of registers.h.
  template <typename T>
  T Get(uint32_t index = T::kIndex) const {
    return std::bit_cast<T>(values[index]);
  }
  template <typename T>
  void Set(T value, uint32_t index = T::kIndex) {
    values[index] = std::bit_cast<uint32_t>(value);
  }

  xenos::TextureFetchConstant TextureFetch(uint32_t slot) const {
    return FetchConstant<xenos::TextureFetchConstant>(slot);
  }
  xenos::VertexFetchConstant VertexFetch(uint32_t slot) const {
    return FetchConstant<xenos::VertexFetchConstant>(slot);
  }
  // T is either kind of fetch constant, and `slot` counts constants of that kind.
  template <typename T>
  void SetFetchConstant(uint32_t slot, const T& constant) {
    std::memcpy(&values[FetchRegister<T>(slot)], &constant, sizeof(T));
  }

 private:
  template <typename T>
  static constexpr size_t FetchRegister(uint32_t slot) {
    return reg::SHADER_CONSTANT_FETCH_00_0 + slot * (sizeof(T) / sizeof(uint32_t));
  }
  template <typename T>
  T FetchConstant(uint32_t slot) const {
    T constant;
    std::memcpy(static_cast<void*>(&constant), &values[FetchRegister<T>(slot)], sizeof(T));
    return constant;
  }
};

struct RegisterInfo {
  enum class Type : uint32_t { kWord, kFloat };

  Type type;
  std::string name;
};

// Null for a register without a name. Any thread may call it.
const RegisterInfo* RegisterInfoFor(uint32_t index);

}  // namespace qor::graphics
