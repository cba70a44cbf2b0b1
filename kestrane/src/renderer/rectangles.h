// Rectangles on their way from the game's calls to host pixels. The game's may hold any numbers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kestrane/src/gpu/context.h"
#include "kestrane/src/renderer/command.h"
#include "kestrane/src/resources/target_kind.h"

namespace kestrane::renderer {

inline gpu::Rect WholeRect(uint32_t width, uint32_t height) {
  return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// Empty on an axis whose corners are the wrong way round.
inline gpu::Rect ToRect(const GuestRect& rect) {
  const auto length = [](int64_t first, int64_t end) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(end - first, 0, std::numeric_limits<int32_t>::max()));
  };
  return {rect.x1, rect.y1, length(rect.x1, rect.x2), length(rect.y1, rect.y2)};
}

// The part that lies in an image of this size.
inline gpu::Rect Clip(const gpu::Rect& rect, uint32_t width, uint32_t height) {
  const auto edge = [](int64_t position, uint32_t size) {
    return static_cast<int32_t>(std::clamp<int64_t>(position, 0, size));
  };
  return ToRect({edge(rect.x, width), edge(rect.y, height),
                 edge(int64_t{rect.x} + rect.width, width),
                 edge(int64_t{rect.y} + rect.height, height)});
}

// Each edge goes to the nearest host pixel, so rectangles that touch still do. For clipped ones.
inline gpu::Rect ScaleRect(const gpu::Rect& rect, Scale scale) {
  const auto edge = [](int32_t position, double factor) {
    return static_cast<int32_t>(std::floor(position * factor + 0.5));
  };
  return ToRect({edge(rect.x, scale.x), edge(rect.y, scale.y), edge(rect.x + rect.width, scale.x),
                 edge(rect.y + rect.height, scale.y)});
}

}  // namespace kestrane::renderer
