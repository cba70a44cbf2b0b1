/*
 * Decodes a texture's address, size, layer count and base level layout from its fetch constant.
 */
#include "kestrane/src/renderer/guest_texture.h"

#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane::renderer {
namespace {

constexpr uint32_t kViewShift = 29;

// Stored minus one, so 1279 means 1280 and thirteen bits reach 8192.
struct SizeWord2D {
  uint32_t width_minus_1 : 13;
  uint32_t height_minus_1 : 13;
  uint32_t layers_minus_1 : 6;
};

}  // namespace

uint32_t GuestTexture::PageKey() const {
  // The shift puts base_view back into the address's top three bits: 7 becomes 0xE0000000.
  return fetch_.BaseAddress() + qor::GuestWindowOffset(uint32_t{fetch_.base_view} << kViewShift);
}

GuestSize GuestTexture::Size() const {
  const auto size = std::bit_cast<SizeWord2D>(fetch_.size);
  return {size.width_minus_1 + 1u, size.height_minus_1 + 1u};
}

uint32_t GuestTexture::Layers() const {
  // A cube has its six faces whatever the layer bits hold.
  return is_cube() ? xenos::kCubeFaceCount
                   : std::bit_cast<SizeWord2D>(fetch_.size).layers_minus_1 + 1u;
}

std::optional<qor::graphics::texture_util::GuestLayout::Level> GuestTexture::BaseLevel(
    uint32_t layers) const {
  const auto layout = qor::graphics::texture_util::ComputeGuestLayout({
      .dimension = fetch_.dimension,
      .pitch = fetch_.pitch,
      .width = Size().width,
      .height = Size().height,
      .depth_or_array_size = layers,
      .tiled = fetch_.tiled != 0,
      .format = fetch_.format,
      .packed_mips = fetch_.packed_mips != 0,
  });
  if (!layout) return std::nullopt;
  return layout->base;
}

}  // namespace kestrane::renderer
