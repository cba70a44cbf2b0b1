#pragma once

// The game's texture dictionaries: files inside its archives that hold textures in the memory
// layout of the console's graphics chip. DecodeDictionaryTexture turns the top level of one
// texture, chosen by its 32-bit name key, into RGBA8. It knows six formats (8, 8_8, 8_8_8_8 and the
// three DXT kinds), the four endian modes, linear and 2D tiled storage, and the fetch constant's
// channel swizzle. A pure function: any thread.

#include <cstdint>
#include <span>

#include "platform/images.h"

namespace launcher::highway {

// The first four bytes of every dictionary.
inline constexpr uint32_t kTextureDictionaryMagic = 0xFACECAA7;

// The format numbers of the fetch constant that the decoder knows.
enum class TextureFormat : uint32_t {
  k_8 = 2,
  k_8_8_8_8 = 6,
  k_8_8 = 10,
  k_DXT1 = 18,
  k_DXT2_3 = 19,
  k_DXT4_5 = 20,
};

// An empty image (no pixels, 0 x 0) when the dictionary, the key or the format will not do, or when
// the image would take more memory than the whole dictionary could decode to. Texels whose bytes
// lie past the texture's data stay transparent black.
platform::Image DecodeDictionaryTexture(std::span<const uint8_t> dictionary, uint32_t key);

// Where element (x, y) of a tiled texture lies, in bytes from its data, for a pitch in elements and
// 2^log2_bytes bytes an element.
uint32_t TiledOffset(uint32_t x, uint32_t y, uint32_t pitch, uint32_t log2_bytes);

}  // namespace launcher::highway
