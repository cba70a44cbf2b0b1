// The interlock path's image of the console's EDRAM, and the tests and writes that a pixel shader
// does in it. edram_output.cpp has the order in which they run.
//
// The image is a ring of tiles, each 80 by 16 words (times the resolution scale) stored row by row.
// The two samples of a pixel lie one above the other; samples 2 and 3 lie to the right of them.

#pragma once

#include <array>
#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/pixel_output.h"

namespace qor::graphics::spirv {

inline constexpr uint32_t kMaxSampleCount = 4;

// A coverage mask has bit s while console sample s is covered, and bit 4 + s while that sample has
// a depth and stencil word that is still to be written.
inline constexpr uint32_t kCoveredSamples = (1u << kMaxSampleCount) - 1;
constexpr uint32_t CoveredBit(uint32_t sample) {
  return 1u << sample;
}
constexpr uint32_t DeferredBit(uint32_t sample) {
  return 1u << (kMaxSampleCount + sample);
}

// Where the current pixel lies in the image.
class EdramPixel {
 public:
  EdramPixel(Context& context, const Pointer& edram, const Pointer& frag_coord);

  // Depth in the upper 24 bits, stencil in the lower 8.
  Pointer DepthStencilWord(uint32_t sample) const;
  // The address of sample 0 of a colour target, and of another sample from it.
  Value ColorAddress(const Value& base, const Value& is_64_bit) const;
  Value AddEdramSampleOffset(const Value& address, uint32_t sample,
                             const Value& is_64_bit = {}) const;
  Pointer Word(const Value& address) const { return buffer_edram_.At({0, address}); }

 private:
  const Pointer buffer_edram_;
  const uint32_t tile_width_;
  const uint32_t tile_words_;
  Value depth_address_;
  Value color_offset_32_;
  Value color_offset_64_;
};

enum class DepthStencilTiming {
  kLate,  // After the guest program: results are written at once.
  // Before it: a result is held back, unless the draw's flags say that nothing can discard it.
  kEarly,
  kEarlyDeferred,  // Before a program that may kill: results are always held back.
};

struct DepthStencilResult {
  Value coverage;
  std::array<Value, kMaxSampleCount> deferred_words;
};

// Takes derivatives, so every invocation must reach it, covered or not.
DepthStencilResult EmitInterlockDepthStencil(Context& context, const PixelBuiltIns& inputs,
                                             const EdramPixel& pixel, const Value& coverage,
                                             DepthStencilTiming timing);

// Blends the shader's colour for a target into each covered sample.
void EmitEdramColorWrite(Context& context, const EdramPixel& pixel, const Value& coverage,
                         uint32_t target);

}  // namespace qor::graphics::spirv
