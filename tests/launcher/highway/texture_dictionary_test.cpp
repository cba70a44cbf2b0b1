/*
 * Checks DecodeDictionaryTexture on dictionaries of one texture built byte by byte. A test fills
 * in a Texture, Dictionary turns it into bytes, the decoder is asked for kKey, and PixelOf reads
 * back the texels. The cases cover tiled and linear layouts, byte orders, channel selection and
 * block formats, then textures with too little data and dictionaries that must be refused, where
 * the result is an image of zero size.
 */
#include "launcher/highway/texture_dictionary.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace launcher::highway {
namespace {

using Bytes = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

constexpr uint32_t kKey = 0x12345678;
// Equal to Selectors(0, 1, 2, 3): 0 | 1 << 3 | 2 << 6 | 3 << 9 = 0x688, so each channel takes its
// own component.
constexpr uint32_t kIdentity = 0x688;

// Three bits per output channel, red lowest. 0 to 3 pick a stored component, 4 gives 0 and 5 gives
// 255; the tests expect 0 for 6 and 7 too. A component the format lacks reads as 0, or as 255 for
// the fourth.
uint32_t Selectors(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | g << 3 | b << 6 | a << 9;
}

void PutBig32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

struct Texture {
  uint32_t format;
  int width = 1;
  int height = 1;
  Bytes data;
  uint32_t endian = 0;
  uint32_t swizzle = kIdentity;
  bool tiled = false;
  // Row pitch in units of 32 texels, so at 1 the second row of a linear one-byte format starts at
  // byte 32.
  uint32_t pitch_field = 1;
};

// A dictionary of one texture, laid out by hand: header, one entry, the texture header, the data.
Bytes Dictionary(const Texture& t) {
  // The parts start at 0, 16, 56 and 108. Numbers are big-endian, so byte 7 is the low byte of the
  // entry count.
  Bytes bytes(16 + 40 + 52);
  PutBig32(bytes, 0, 0xFACECAA7);
  bytes[7] = 1;
  PutBig32(bytes, 8, 16);
  PutBig32(bytes, 16 + 4, kKey);
  PutBig32(bytes, 16 + 28, 56);
  PutBig32(bytes, 16 + 32, static_cast<uint32_t>(t.data.size()));
  PutBig32(bytes, 16 + 36, 108);
  PutBig32(bytes, 56 + 28, t.pitch_field << 22 | (t.tiled ? 1u << 31 : 0));
  PutBig32(bytes, 56 + 32, t.format | t.endian << 6);
  // Both sizes are stored less one, with 13 bits for the width: 8192 becomes 8191, the largest
  // value that fits.
  PutBig32(bytes, 56 + 36, static_cast<uint32_t>(t.width - 1) | (t.height - 1) << 13);
  PutBig32(bytes, 56 + 40, t.swizzle << 1);
  bytes.insert(bytes.end(), t.data.begin(), t.data.end());
  return bytes;
}

Rgba PixelOf(const platform::Image& image, int x, int y) {
  Rgba pixel;
  std::copy_n(image.pixels.begin() + (y * image.width + x) * 4, 4, pixel.begin());
  return pixel;
}

// Colour block of c0, c1 and the indices, as the console stores it before any endian swap.
Bytes ColorBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
  // Low byte first. The indices take two bits per texel from the low end, so 0b11100100 gives the
  // first four texels 0, 1, 2 and 3. In DXT1, with 0xF800 (red) as c0 and 0x001F (blue) as c1, c0
  // is the larger, and 2 and 3 are the thirds between them: 170, 0, 85 and 85, 0, 170. With the
  // two exchanged c0 is the smaller, 2 is the midpoint and 3 is transparent black.
  return {uint8_t(c0),
          uint8_t(c0 >> 8),
          uint8_t(c1),
          uint8_t(c1 >> 8),
          uint8_t(indices),
          uint8_t(indices >> 8),
          uint8_t(indices >> 16),
          uint8_t(indices >> 24)};
}

Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TextureDictionaryTest, TiledElementsLieWhereTheChipPutsThem) {
  struct Place {
    int x, y;
    uint32_t offset;
  };
  constexpr Place kPlaces[] = {{1, 0, 4},    {0, 1, 16},    {8, 0, 64},   {0, 2, 256},
                               {0, 8, 1152}, {0, 16, 2048}, {32, 0, 4096}};
  // 64 by 32 texels of 4 bytes make two tiles of 4096 bytes, so x = 32 lands at the start of the
  // second.
  Texture t{.format = 6, .width = 64, .height = 32, .data = Bytes(8192), .tiled = true};
  for (uint8_t i = 0; i < std::size(kPlaces); ++i) {
    // Counting from 1 keeps a texel that was found apart from the zeros around it.
    std::fill_n(t.data.begin() + kPlaces[i].offset, 4, uint8_t(i + 1));
  }
  const platform::Image image = DecodeDictionaryTexture(Dictionary(t), kKey);
  ASSERT_EQ(image.width, 64);
  for (uint8_t i = 0; i < std::size(kPlaces); ++i) {
    EXPECT_EQ(PixelOf(image, kPlaces[i].x, kPlaces[i].y),
              Rgba({uint8_t(i + 1), uint8_t(i + 1), uint8_t(i + 1), uint8_t(i + 1)}))
        << kPlaces[i].x << "," << kPlaces[i].y;
  }
  EXPECT_EQ(PixelOf(image, 0, 0), Rgba({0, 0, 0, 0}));
}

// The endian modes in the table swap the bytes of each pair (1), reverse each four (2) or swap the
// halves of each four (3): 1 2 3 4 becomes 2 1 4 3, 4 3 2 1 or 3 4 1 2. A lone 8_8 texel is
// unchanged by mode 2.
struct TexelCase {
  const char* what;
  Texture texture;
  std::vector<Rgba> pixels;  // The first texels, row by row.
};

// One table over the six formats, the four endian modes and the swizzle.
const TexelCase kTexelCases[] = {
    {"8", {.format = 2, .data = {0x7F}}, {{0x7F, 0, 0, 255}}},
    {"8 grey",
     {.format = 2, .data = {0x7F}, .swizzle = Selectors(0, 0, 0, 5)},
     {{0x7F, 0x7F, 0x7F, 255}}},
    {"8_8", {.format = 10, .data = {1, 2}}, {{1, 2, 0, 255}}},
    {"8_8 8in16", {.format = 10, .data = {1, 2}, .endian = 1}, {{2, 1, 0, 255}}},
    {"8_8 8in32", {.format = 10, .data = {1, 2}, .endian = 2}, {{1, 2, 0, 255}}},
    {"8_8_8_8", {.format = 6, .data = {1, 2, 3, 4}}, {{1, 2, 3, 4}}},
    {"8_8_8_8 8in16", {.format = 6, .data = {1, 2, 3, 4}, .endian = 1}, {{2, 1, 4, 3}}},
    {"8_8_8_8 8in32", {.format = 6, .data = {1, 2, 3, 4}, .endian = 2}, {{4, 3, 2, 1}}},
    {"8_8_8_8 16in32", {.format = 6, .data = {1, 2, 3, 4}, .endian = 3}, {{3, 4, 1, 2}}},
    {"swizzle constants",
     {.format = 6, .data = {1, 2, 3, 4}, .swizzle = Selectors(4, 5, 6, 7)},
     {{0, 255, 0, 0}}},
    {"swizzle order",
     {.format = 6, .data = {1, 2, 3, 4}, .swizzle = Selectors(3, 2, 1, 0)},
     {{4, 3, 2, 1}}},
    {"linear rows by pitch",
     {.format = 2,
      .width = 2,
      .height = 2,
      .data =
          [] {
            Bytes d(64);
            d[0] = 1, d[1] = 2, d[32] = 3, d[33] = 4;
            return d;
          }()},
     {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}, {4, 0, 0, 255}}},
    {"DXT1 four colours",
     {.format = 18, .width = 4, .data = ColorBlock(0xF800, 0x001F, 0b11100100)},
     {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
    {"DXT1 8in16",
     {.format = 18, .width = 4, .data = {0xF8, 0x00, 0x00, 0x1F, 0, 0b01, 0, 0}, .endian = 1},
     {{0, 0, 255, 255}}},
    {"DXT1 three colours",
     {.format = 18, .width = 4, .data = ColorBlock(0x001F, 0xF800, 0b11100100)},
     {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
    {"DXT3",
     {.format = 19,
      .width = 4,
      .data = Joined({0x5F, 0, 0, 0, 0, 0, 0, 0}, ColorBlock(0x001F, 0xF800, 0b1111))},
     {{170, 0, 85, 255}, {170, 0, 85, 85}}},
    {"DXT5 eight steps",
     {.format = 20,
      .width = 4,
      .data = Joined({200, 60, 0b10001000, 0, 0, 0, 0, 0}, ColorBlock(0xFFFF, 0, 0))},
     {{255, 255, 255, 200}, {255, 255, 255, 60}, {255, 255, 255, 180}, {255, 255, 255, 200}}},
    {"DXT5 six steps",
     {.format = 20,
      .width = 4,
      .data = Joined({50, 50, 6 | 7 << 3, 0, 0, 0, 0, 0}, ColorBlock(0xFFFF, 0, 0))},
     {{255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 50}, {255, 255, 255, 50}}},
};

// DXT3 alpha is four bits times 17: 0x5F gives 255, then 5 * 17 = 85; its colours have four steps
// even with c0 the smaller. DXT5 alpha takes three bits per texel: with 200 and 60, index 2 is (6
// * 200 + 60) / 7 = 180, while with 50 and 50, the first not being larger, 6 means 0 and 7 means
// 255.
TEST(TextureDictionaryTest, DecodesEachFormatEndianAndSwizzle) {
  for (const TexelCase& c : kTexelCases) {
    const platform::Image image = DecodeDictionaryTexture(Dictionary(c.texture), kKey);
    ASSERT_EQ(image.width, c.texture.width) << c.what;
    for (size_t i = 0; i < c.pixels.size(); ++i) {
      EXPECT_EQ(PixelOf(image, int(i) % image.width, int(i) / image.width), c.pixels[i])
          << c.what << " texel " << i;
    }
  }
}

TEST(TextureDictionaryTest, KeepsOnlyTheTexelsInsideTheTexture) {
  const Bytes block = ColorBlock(0xF800, 0x001F, 0x55555555);  // Every texel the second colour.
  const platform::Image one = DecodeDictionaryTexture(
      Dictionary({.format = 18, .width = 1, .height = 1, .data = block}), kKey);
  ASSERT_EQ(one.pixels.size(), 4u);
  EXPECT_EQ(PixelOf(one, 0, 0), Rgba({0, 0, 255, 255}));

  // Four bytes for four texels, but the pitch puts the second row past them: it stays transparent.
  const platform::Image cut = DecodeDictionaryTexture(
      Dictionary({.format = 2, .width = 2, .height = 2, .data = Bytes(4, 9)}), kKey);
  ASSERT_EQ(cut.height, 2);
  EXPECT_EQ(PixelOf(cut, 1, 0), Rgba({9, 0, 0, 255}));
  EXPECT_EQ(PixelOf(cut, 0, 1), Rgba({0, 0, 0, 0}));
}

// The row needs 16 bytes. With 15, the last texel has three of its four bytes, yet it comes out
// all zero, not 7, 7, 7, 0.
TEST(TextureDictionaryTest, ATextureCutShortDecodesWithZerosWhereItsEndIsMissing) {
  struct Case {
    const char* what;
    Texture texture;
    Rgba last;  // The last of the row's four texels.
  };
  const Case cases[] = {
      {"one byte short", {.format = 6, .width = 4, .height = 1, .data = Bytes(15, 7)}, {}},
      {"half of it", {.format = 6, .width = 4, .height = 1, .data = Bytes(8, 7)}, {}},
      {"a quarter of it", {.format = 6, .width = 4, .height = 1, .data = Bytes(4, 7)}, {}},
      {"whole", {.format = 6, .width = 4, .height = 1, .data = Bytes(16, 7)}, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    const platform::Image image = DecodeDictionaryTexture(Dictionary(c.texture), kKey);
    ASSERT_EQ(image.width, 4) << c.what;
    EXPECT_EQ(PixelOf(image, 0, 0), Rgba({7, 7, 7, 7})) << c.what;
    EXPECT_EQ(PixelOf(image, 3, 0), c.last) << c.what;
  }
}

TEST(TextureDictionaryTest, RefusesWhatItCannotRead) {
  const Bytes good = Dictionary({.format = 2, .data = {1}});
  ASSERT_EQ(DecodeDictionaryTexture(good, kKey).width, 1);
  std::vector<std::pair<const char*, Bytes>> bad;
  bad.emplace_back("short", Bytes(good.begin(), good.begin() + 15));
  Bytes changed = good;
  changed[0] = 0;
  bad.emplace_back("magic", changed);
  changed = good;
  changed[7] = 0;
  bad.emplace_back("no entries", changed);
  changed = good;
  // The dictionary is 109 bytes, so the 52-byte header would start at 58 and end at 110, one byte
  // outside.
  PutBig32(changed, 16 + 28, static_cast<uint32_t>(good.size()) - 51);
  bad.emplace_back("header outside", changed);
  changed = good;
  PutBig32(changed, 16 + 32, 2);
  bad.emplace_back("data outside", changed);
  changed = good;
  // This is the low byte of the format word: format 7 in endian mode 0.
  changed[56 + 35] = 7;
  bad.emplace_back("format", changed);
  // One block of data for the largest DXT1 texture, 256 MiB of pixels from a dictionary of 116
  // bytes.
  bad.emplace_back("data short of the texture",
                   Dictionary({.format = 18, .width = 8192, .height = 8192, .data = Bytes(8)}));
  for (const auto& [what, bytes] : bad) {
    const platform::Image image = DecodeDictionaryTexture(bytes, kKey);
    EXPECT_TRUE(image.pixels.empty() && image.width == 0 && image.height == 0) << what;
  }
  EXPECT_EQ(DecodeDictionaryTexture(good, kKey + 1).width, 0);

  // A count past the end: the entries that fit are still read.
  changed = good;
  // 200 entries of 40 bytes would end at 8016, far past the 109 bytes, but the first still fits.
  changed[7] = 200;
  EXPECT_EQ(DecodeDictionaryTexture(changed, kKey).width, 1);
}

}  // namespace
}  // namespace launcher::highway
