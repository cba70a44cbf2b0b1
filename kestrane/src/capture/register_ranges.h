// Ranges of the GPU's register file: the ones that hold shader constants, and how much of a
// register block that a profile gives lies inside the file.
#pragma once

#include <algorithm>
#include <cstdint>

#include "qorlith-sdk/src/graphics/registers.h"

namespace kestrane {

namespace reg = qor::graphics::reg;

struct RegisterRange {
  uint32_t first;
  uint32_t count;

  constexpr bool Contains(uint32_t reg) const { return reg - first < count; }
  constexpr bool Contains(RegisterRange inner) const {
    return inner.first >= first && inner.first + inner.count <= first + count;
  }
};

// How many of `count` registers from `first` lie in the register file. A device block that reaches
// past its end is cut there, as a packet is.
constexpr uint32_t RegistersInFile(uint32_t first, uint32_t count) {
  return first >= reg::kCount ? 0 : std::min(count, reg::kCount - first);
}

inline constexpr uint32_t kFetchSlots = qor::graphics::xenos::kTextureFetchConstantCount;
inline constexpr uint32_t kFetchSlotDwords = qor::graphics::xenos::kTextureFetchConstantWords;

inline constexpr RegisterRange kFloatConstants{reg::SHADER_CONSTANT_000_X, 2048};
inline constexpr RegisterRange kVertexFloatConstants{reg::SHADER_CONSTANT_000_X, 1024};
inline constexpr RegisterRange kPixelFloatConstants{reg::SHADER_CONSTANT_256_X, 1024};
inline constexpr RegisterRange kFetchConstants{reg::SHADER_CONSTANT_FETCH_00_0, 192};
inline constexpr RegisterRange kBoolLoopConstants{reg::SHADER_CONSTANT_BOOL_000_031, 40};

}  // namespace kestrane
