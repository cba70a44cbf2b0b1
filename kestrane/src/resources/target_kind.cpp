/*
 * Rounds guest sizes to host sizes, and looks up the suffix and scale of a kind by its
 * enumerator's value.
 */
#include "kestrane/src/resources/target_kind.h"

#include <algorithm>

namespace kestrane {
namespace {

uint32_t ScaledSize(float scale, uint32_t size) {
  // 5 pixels at 0.5 give 2.5 + 0.5, so 3.
  return static_cast<uint32_t>(std::max(double{scale} * size + 0.5, 1.0));
}

}  // namespace

std::string_view KindSuffix(TargetKind kind) {
  constexpr std::string_view kSuffixes[] = {"", " reduced", " shadow", " native"};
  return kSuffixes[static_cast<size_t>(kind)];
}

uint32_t Scale::HostWidth(uint32_t guest_width) const {
  return ScaledSize(x, guest_width);
}

uint32_t Scale::HostHeight(uint32_t guest_height) const {
  return ScaledSize(y, guest_height);
}

Scale TargetScales::For(TargetKind kind) const {
  // In TargetKind's order; kNative gets the default scale of 1.
  const Scale by_kind[] = {normal, reduced, shadow, Scale{}};
  return by_kind[static_cast<size_t>(kind)];
}

}  // namespace kestrane
