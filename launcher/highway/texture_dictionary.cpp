/*
 * Decodes one texture of a dictionary in a single pass from raw bytes to RGBA8. FindTexture
 * locates the header and data by key, ReadFetchConstant unpacks size, format and layout from the
 * header, and DecodeElements walks the texels or blocks, undoing tiling and byte order before it
 * writes pixels. The channel swizzle comes last, over the finished image. Sizes and offsets come
 * from the file, so they are checked against the bytes at hand before memory is allocated or data
 * is read.
 */
#include "launcher/highway/texture_dictionary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "common/byte_reader.h"

namespace launcher::highway {
namespace {

using common::ByteReader;
using platform::Image;

constexpr size_t kDictionaryHeaderSize = 16;
constexpr size_t kEntrySize = 40;
constexpr size_t kTextureHeaderSize = 52;
// Six words of 4 bytes from here end at 28 + 24 = 52, the header's size, so a full header holds
// the whole constant.
constexpr size_t kFetchConstantOffset = 28;
constexpr uint32_t kIdentitySwizzle = 0x688;  // R, G, B, A from channels 0, 1, 2, 3.

struct FormatInfo {
  TextureFormat format;
  uint32_t element_bytes;
  uint32_t block_side;  // 1 for texels, 4 for DXT blocks.
};

constexpr FormatInfo kFormats[] = {
    {TextureFormat::k_8, 1, 1},       {TextureFormat::k_8_8_8_8, 4, 1},
    {TextureFormat::k_8_8, 2, 1},     {TextureFormat::k_DXT1, 8, 4},
    {TextureFormat::k_DXT2_3, 16, 4}, {TextureFormat::k_DXT4_5, 16, 4},
};

// `count` must stay below 32, since a shift by the full width is undefined. Bits(0x688, 3, 3) is
// 1.
uint32_t Bits(uint32_t word, int first, int count) {
  return (word >> first) & ((1u << count) - 1);
}

// The fields of the fetch constant (six big-endian words) that the decoder uses.
struct FetchConstant {
  uint32_t pitch_elements;  // Never 0.
  bool tiled;
  const FormatInfo* format;
  uint32_t endian;
  int width;
  int height;
  uint32_t swizzle;
};

std::optional<FetchConstant> ReadFetchConstant(const ByteReader& header) {
  std::array<uint32_t, 4> word{};
  // The values are taken without a test, so the header must have its full 52 bytes; FindTexture
  // returns no shorter one. Only the first four of the six words are needed.
  for (size_t i = 0; i < word.size(); ++i) word[i] = *header.BigU32(kFetchConstantOffset + 4 * i);
  const uint32_t number = Bits(word[1], 0, 6);
  const auto* format = std::ranges::find_if(kFormats, [&](const FormatInfo& info) {
    return static_cast<uint32_t>(info.format) == number;
  });
  if (format == std::end(kFormats)) return std::nullopt;
  // The pitch is stored in units of 32 texels: a stored 4 is 128 texels, which makes 128 elements
  // of k_8_8_8_8 but 32 blocks of DXT1.
  const uint32_t pitch = Bits(word[0], 22, 9) * 32 / format->block_side;
  return FetchConstant{.pitch_elements = std::max(pitch, 1u),
                       .tiled = Bits(word[0], 31, 1) != 0,
                       .format = format,
                       .endian = Bits(word[1], 6, 2),
                       .width = static_cast<int>(Bits(word[2], 0, 13)) + 1,
                       .height = static_cast<int>(Bits(word[2], 13, 13)) + 1,
                       .swizzle = Bits(word[3], 1, 12)};
}

using Element = std::array<uint8_t, 16>;

// Works in place on the first `size` bytes. Bytes 1 2 3 4 become 2 1 4 3 in mode 1, 4 3 2 1 in
// mode 2 and 3 4 1 2 in mode 3. Mode 0, and elements smaller than the unit being swapped, are left
// as they are.
void SwapEndian(Element& bytes, uint32_t size, uint32_t mode) {
  if (mode == 1 && size >= 2) {
    for (uint32_t i = 0; i + 1 < size; i += 2) std::swap(bytes[i], bytes[i + 1]);
  } else if (mode == 2 && size >= 4) {
    for (uint32_t i = 0; i + 3 < size; i += 4) {
      std::swap(bytes[i], bytes[i + 3]);
      std::swap(bytes[i + 1], bytes[i + 2]);
    }
  } else if (mode == 3 && size >= 4) {
    for (uint32_t i = 0; i + 3 < size; i += 4) {
      std::swap(bytes[i], bytes[i + 2]);
      std::swap(bytes[i + 1], bytes[i + 3]);
    }
  }
}

using Rgba = std::array<uint8_t, 4>;

// Scales each field so that its largest value reaches 255, rounding down: a 5-bit 31 gives 255 and
// 16 gives 131.
Rgba Expand565(uint16_t colour) {
  return {static_cast<uint8_t>(Bits(colour, 11, 5) * 255 / 31),
          static_cast<uint8_t>(Bits(colour, 5, 6) * 255 / 63),
          static_cast<uint8_t>(Bits(colour, 0, 5) * 255 / 31), 255};
}

// (a * wa + b * wb) / (wa + wb), channel by channel, rounded down.
Rgba Blend(const Rgba& a, const Rgba& b, int wa, int wb) {
  Rgba mixed{};
  for (int c = 0; c < 3; ++c) mixed[c] = static_cast<uint8_t>((a[c] * wa + b[c] * wb) / (wa + wb));
  mixed[3] = 255;
  return mixed;
}

std::array<uint8_t, 16> Dxt3Alphas(const uint8_t* block) {
  std::array<uint8_t, 16> alpha{};
  const uint64_t bits = common::LoadLittle<uint64_t>(block);
  // Times 17 spreads 0 to 15 evenly over 0 to 255: 8 becomes 136 and 15 becomes 255.
  for (int j = 0; j < 16; ++j) alpha[j] = static_cast<uint8_t>(((bits >> (4 * j)) & 15) * 17);
  return alpha;
}

std::array<uint8_t, 16> Dxt5Alphas(const uint8_t* block) {
  const int a0 = block[0];
  const int a1 = block[1];
  std::array<uint8_t, 8> table{static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
  // The order of the two end values picks the table. With 210 and 0 there are six steps between
  // them, 180 first. With 0 and 100 there are four, 20, 40, 60 and 80, and the last two entries
  // are fixed at 0 and 255.
  if (a0 > a1) {
    for (int i = 1; i <= 6; ++i) table[1 + i] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
  } else {
    for (int i = 1; i <= 4; ++i) table[1 + i] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
    table[6] = 0;
    table[7] = 255;
  }
  // Sixteen indexes of 3 bits take 48 bits, the six bytes after the end values; texel 0 has the
  // lowest bits.
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
  std::array<uint8_t, 16> alpha{};
  for (int j = 0; j < 16; ++j) alpha[j] = table[(bits >> (3 * j)) & 7];
  return alpha;
}

// The 16 texels of one block, row by row.
std::array<Rgba, 16> DecodeDxtBlock(const Element& block, TextureFormat format) {
  const bool dxt1 = format == TextureFormat::k_DXT1;
  // A DXT1 block is colour alone, 8 bytes; the other two kinds put 8 bytes of alpha in front of
  // the colour.
  const uint8_t* colour = block.data() + (dxt1 ? 0 : 8);
  const uint16_t c0 = common::LoadLittle<uint16_t>(colour);
  const uint16_t c1 = common::LoadLittle<uint16_t>(colour + 2);
  const uint32_t indices = common::LoadLittle<uint32_t>(colour + 4);

  std::array<Rgba, 4> palette{Expand565(c0), Expand565(c1)};
  // Only DXT1 gives the order of its two colours a meaning, and it is the raw 16-bit values that
  // are compared. When the first is not greater, the palette has one colour in between and a
  // transparent entry.
  if (!dxt1 || c0 > c1) {
    palette[2] = Blend(palette[0], palette[1], 2, 1);
    palette[3] = Blend(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = Blend(palette[0], palette[1], 1, 1);
    palette[3] = {0, 0, 0, 0};
  }

  std::array<Rgba, 16> texels{};
  for (int j = 0; j < 16; ++j) texels[j] = palette[(indices >> (2 * j)) & 3];
  if (format == TextureFormat::k_DXT2_3 || format == TextureFormat::k_DXT4_5) {
    const auto alpha =
        format == TextureFormat::k_DXT2_3 ? Dxt3Alphas(block.data()) : Dxt5Alphas(block.data());
    for (int j = 0; j < 16; ++j) texels[j][3] = alpha[j];
  }
  return texels;
}

void PutPixel(Image& image, int x, int y, const Rgba& rgba) {
  // Blocks at the right and bottom edges may reach past the image: one 5 texels wide takes two
  // blocks across, and the last three columns are dropped here.
  if (x >= image.width || y >= image.height) return;
  std::ranges::copy(rgba,
                    image.pixels.begin() + (size_t{static_cast<size_t>(y)} * image.width + x) * 4);
}

// The top level's elements across and down.
struct Elements {
  uint32_t across;
  uint32_t down;
};

Elements ElementsOf(const FetchConstant& fetch) {
  const uint32_t side = fetch.format->block_side;
  // Rounds up, so 5 texels make (5 + 3) / 4 = 2 blocks and a partly used block is still decoded.
  return {(fetch.width + side - 1) / side, (fetch.height + side - 1) / side};
}

// Pixel bytes per byte of data that a whole texture of the six formats may decode to: a DXT1
// block of 8 bytes gives 16 texels of 4 bytes.
constexpr uint64_t kMostPixelBytesPerDataByte = 8;

// A texture cut short decodes with zeros where its data is missing, however much is missing. But a
// few bytes may also claim 8192 x 8192 texels: no image is allocated that takes more than the whole
// dictionary could decode to, which no texture that it holds whole reaches.
bool FitsTheDictionary(std::span<const uint8_t> dictionary, const FetchConstant& fetch) {
  const uint64_t pixel_bytes = static_cast<uint64_t>(fetch.width) * fetch.height * 4;
  // A dictionary of 1048576 bytes allows 8388608 pixel bytes, enough for 2048 x 1024 texels.
  return pixel_bytes <= kMostPixelBytesPerDataByte * dictionary.size();
}

void DecodeElements(std::span<const uint8_t> data, const FetchConstant& fetch, Image& image) {
  const FormatInfo& format = *fetch.format;
  const uint32_t side = format.block_side;
  const uint32_t bytes = format.element_bytes;
  const uint32_t log2_bytes = std::countr_zero(bytes);
  const auto [across, down] = ElementsOf(fetch);
  for (uint32_t by = 0; by < down; ++by) {
    for (uint32_t bx = 0; bx < across; ++bx) {
      const uint64_t offset = fetch.tiled ? TiledOffset(bx, by, fetch.pitch_elements, log2_bytes)
                                          : (uint64_t{by} * fetch.pitch_elements + bx) * bytes;
      // An element that is not wholly there is skipped, and the loop goes on, because in a tiled
      // texture later elements may lie at lower offsets.
      if (offset + bytes > data.size()) continue;
      Element element{};
      std::copy_n(data.begin() + offset, bytes, element.begin());
      SwapEndian(element, bytes, fetch.endian);
      if (side == 1) {
        // Channels the format lacks are filled with 0, and alpha with 255; the swizzle may then
        // spread the first channel over the others.
        PutPixel(image, bx, by,
                 {element[0], bytes >= 2 ? element[1] : uint8_t{0},
                  bytes >= 4 ? element[2] : uint8_t{0}, bytes >= 4 ? element[3] : uint8_t{255}});
        continue;
      }
      const auto texels = DecodeDxtBlock(element, format.format);
      for (int j = 0; j < 16; ++j) PutPixel(image, 4 * bx + j % 4, 4 * by + j / 4, texels[j]);
    }
  }
}

// Each output channel takes the byte its selector names, or 0 (selector 4, 6, 7) or 255 (5).
void ApplySwizzle(Image& image, uint32_t swizzle) {
  if (swizzle == kIdentitySwizzle) return;
  std::array<uint32_t, 4> selector{};
  // Three bits per output channel, red lowest: 0x60A gives selectors 2, 1, 0, 3, which exchanges
  // red and blue.
  for (uint32_t c = 0; c < 4; ++c) selector[c] = (swizzle >> (3 * c)) & 7;
  for (size_t at = 0; at < image.pixels.size(); at += 4) {
    Rgba before;
    // The pixel is copied first because writing one channel could destroy a byte that a later
    // channel selects.
    std::copy_n(image.pixels.begin() + at, 4, before.begin());
    for (uint32_t c = 0; c < 4; ++c) {
      const uint32_t s = selector[c];
      image.pixels[at + c] = s < 4 ? before[s] : s == 5 ? 255 : 0;
    }
  }
}

struct TextureLocation {
  std::span<const uint8_t> header;
  std::span<const uint8_t> data;
};

std::optional<TextureLocation> FindTexture(std::span<const uint8_t> dictionary, uint32_t key) {
  const ByteReader reader(dictionary);
  // With 16 bytes present, the header reads at 0, 6 and 8 below cannot fail, so their results are
  // used untested.
  if (dictionary.size() < kDictionaryHeaderSize) return std::nullopt;
  if (*reader.BigU32(0) != kTextureDictionaryMagic) return std::nullopt;
  const uint16_t count = *reader.BigU16(6);
  const uint64_t table = *reader.BigU32(8);
  for (uint64_t k = 0; k < count; ++k) {
    // Worked out in 64 bits so that a large table offset cannot wrap round to a place inside the
    // dictionary.
    const uint64_t entry = table + kEntrySize * k;
    if (!reader.Bytes(entry, kEntrySize) || *reader.BigU32(entry + 4) != key) continue;
    // Header and data offsets count from the start of the dictionary. The first entry with the key
    // decides: if either range runs outside, the search ends with nothing.
    const auto header = reader.Bytes(*reader.BigU32(entry + 28), kTextureHeaderSize);
    const auto data = reader.Bytes(*reader.BigU32(entry + 36), *reader.BigU32(entry + 32));
    if (!header || !data) return std::nullopt;
    return TextureLocation{*header, *data};
  }
  return std::nullopt;
}

}  // namespace

uint32_t TiledOffset(uint32_t x, uint32_t y, uint32_t pitch, uint32_t log2_bytes) {
  // Tiles of 32 x 32 elements follow one another, with the pitch rounded up to whole tiles. For
  // 4-byte elements and a pitch of 64, x = 32, y = 0 gives t = 512 and the offset 4096, which is
  // 32 * 32 * 4. Within a tile the order is interleaved: (0, 1) lies at 16, (4, 0) at 32 and (8,
  // 0) at 64.
  const uint32_t macro = ((x >> 5) + (y >> 5) * ((pitch + 31) >> 5)) << (log2_bytes + 7);
  const uint32_t micro = ((x & 7) + ((y & 14) << 2)) << log2_bytes;
  const uint32_t t = macro + ((micro & ~15u) << 1) + (micro & 15) + ((y & 1) << 4);
  return ((t & ~511u) << 3) + ((y & 16) << 7) + ((t & 448) << 2) +
         (((((y & 8) >> 2) + (x >> 3)) & 3) << 6) + (t & 63);
}

Image DecodeDictionaryTexture(std::span<const uint8_t> dictionary, uint32_t key) {
  const auto texture = FindTexture(dictionary, key);
  if (!texture) return {};
  const auto fetch = ReadFetchConstant(ByteReader(texture->header));
  // The size test must come before Image::Blank, which allocates what the header claims.
  if (!fetch || !FitsTheDictionary(dictionary, *fetch)) return {};
  Image image = Image::Blank(fetch->width, fetch->height);
  DecodeElements(texture->data, *fetch, image);
  ApplySwizzle(image, fetch->swizzle);
  return image;
}

}  // namespace launcher::highway
