// The registers in groups, one bit of a mask for each, so that code that derives something from a
// few registers can tell cheaply whether any of them may have been written. In register order:
// those below the draw state, the draw state in groups of 32, those up to the float constants, the
// float constants, the fetch constants, the bool and loop constants, and those above.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "qorlith-sdk/src/graphics/registers.h"

namespace kestrane {

using RegisterGroups = uint64_t;

inline constexpr RegisterGroups kAllRegisterGroups = ~RegisterGroups{0};

constexpr uint32_t RegisterGroup(uint32_t index) {
  constexpr uint32_t kStateFirst = 0x2000, kStateEnd = 0x2400, kStateGroupSize = 32;
  constexpr uint32_t kStateGroups = (kStateEnd - kStateFirst) / kStateGroupSize;
  if (index < kStateFirst) return 0;
  if (index < kStateEnd) return 1 + (index - kStateFirst) / kStateGroupSize;
  // The bool and loop constants' group reaches past the last loop constant, to a round boundary.
  constexpr uint32_t kBoolAndLoopEnd = 0x4A00;
  if (index < qor::graphics::reg::SHADER_CONSTANT_000_X) return kStateGroups + 1;
  if (index < qor::graphics::reg::SHADER_CONSTANT_FETCH_00_0) return kStateGroups + 2;
  if (index < qor::graphics::reg::SHADER_CONSTANT_BOOL_000_031) return kStateGroups + 3;
  if (index < kBoolAndLoopEnd) return kStateGroups + 4;
  return kStateGroups + 5;
}

// Of `count` registers from `first`.
constexpr RegisterGroups RegisterGroupsOf(uint32_t first, uint32_t count) {
  if (count == 0) return 0;
  const uint32_t low = RegisterGroup(first), high = RegisterGroup(first + count - 1);
  return (kAllRegisterGroups >> (63 - high)) & (kAllRegisterGroups << low);
}

template <size_t N>
constexpr RegisterGroups RegisterGroupsOf(const std::array<uint32_t, N>& indices) {
  RegisterGroups groups = 0;
  for (const uint32_t index : indices) groups |= RegisterGroupsOf(index, 1);
  return groups;
}

}  // namespace kestrane
