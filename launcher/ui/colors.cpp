/*
 * Varies a packed colour by scaling one channel at a time and leaving the other bits as they are.
 */
#include "launcher/ui/colors.h"

#include <algorithm>

namespace launcher {
namespace {

constexpr float kHoverGain = 1.15f;

ImU32 ScaleChannel(ImU32 color, int shift, float factor) {
  // Without the clamp, 240 * 1.15 = 276 would spill into the next channel's bits.
  const float scaled = std::clamp(static_cast<float>((color >> shift) & 0xff) * factor, 0.f, 255.f);
  return (color & ~(0xffu << shift)) | static_cast<ImU32>(scaled + 0.5f) << shift;
}

}  // namespace

ImU32 WithAlpha(ImU32 color, float factor) {
  return ScaleChannel(color, IM_COL32_A_SHIFT, factor);
}

ImU32 Brighten(ImU32 color) {
  for (const int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
    color = ScaleChannel(color, shift, kHoverGain);
  }
  return color;
}

}  // namespace launcher
