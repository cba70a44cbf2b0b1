/*
 * Turns a pixel's position into word indices in the EDRAM image. The constructor emits the shared
 * arithmetic once, finding the tile and the place within it, and keeps one finished address for
 * depth and an offset for each width of colour. ColorAddress adds a target's base to the offset
 * that fits its format. Both kinds of address wrap at the end of the ring before
 * AddEdramSampleOffset steps to the other samples.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/edram.h"

namespace qor::graphics::spirv {

EdramPixel::EdramPixel(Context& context, const Pointer& edram, const Pointer& frag_coord)
    : buffer_edram_(edram),
      tile_width_(xenos::kEdramTileWidth * context.options.draw_resolution_scale_x),
      tile_words_(tile_width_ * xenos::kEdramTileHeight * context.options.draw_resolution_scale_y) {
  const uint32_t tile_height = tile_words_ / tile_width_;
  const uint32_t half_width = tile_width_ / 2;

  const Value samples = context.ExtractMsaaSamples();
  const Value position = ToUint(frag_coord.Load().First(2));
  // Positions count samples from here on: pixel (10, 5) becomes (20, 10) at 4X and (10, 10) at 2X.
  const Value x = position[0] * Select(GreaterEqual(samples, xenos::MsaaSamples::k4X), 2u, 1u);
  const Value y = position[1] * Select(GreaterEqual(samples, xenos::MsaaSamples::k2X), 2u, 1u);

  // Half a tile of 32-bit samples is a whole tile of 64-bit ones.
  const Value half = x / half_width;
  // At scale 1, x = 100 gives half 2 and column 20. That is word 20 in a row of tile 1 for 32-bit
  // colour, word 60 for depth, and word 40 in a row of tile 2 for 64-bit colour.
  const Value column = x % half_width;
  const Value row_start = (y % tile_height) * tile_width_;
  const Value tile_row_start =
      context.LoadSystem(SystemConstant::kEdram32bppTilePitchDwordsScaled) * (y / tile_height);
  const Value in_left_half = tile_row_start + (half >> 1) * tile_words_ + row_start + column;
  const Value is_right_half = AnyBitSet(half, 1);

  // Depth buffers have the two halves of every tile exchanged.
  const Value depth_base = context.LoadSystem(SystemConstant::kEdramDepthBaseDwordsScaled);
  depth_address_ = (depth_base + in_left_half + Select(is_right_half, 0u, half_width)) %
                   (xenos::kEdramTileCount * tile_words_);
  // Without colour targets the offsets stay empty, so ColorAddress must not be called.
  if (!context.analysis.color_targets_written) return;
  color_offset_32_ = in_left_half + Select(is_right_half, half_width, 0u);
  color_offset_64_ = (tile_row_start + column) * 2 + half * tile_words_ + row_start;
}

Pointer EdramPixel::DepthStencilWord(uint32_t sample) const {
  return Word(AddEdramSampleOffset(depth_address_, sample));
}

Value EdramPixel::ColorAddress(const Value& base, const Value& is_64_bit) const {
  return (base + Select(is_64_bit, color_offset_64_, color_offset_32_)) %
         (xenos::kEdramTileCount * tile_words_);
}

// A pixel never straddles two tiles, so the sum needs no second wrap.
Value EdramPixel::AddEdramSampleOffset(const Value& address, uint32_t sample,
                                       const Value& is_64_bit) const {
  const Value in_row = sample & 1 ? address + tile_width_ : address;
  if (sample < 2) return in_row;
  return is_64_bit ? in_row + Select(is_64_bit, 2u, 1u) : in_row + 1;
}

}  // namespace qor::graphics::spirv
