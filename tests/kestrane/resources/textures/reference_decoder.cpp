/*
 * Decodes one layer of one texture level on the CPU, as the expected result for the loader tests.
 * DecodeLevel walks the level in x, y, z order; LevelReader finds each guest block and undoes its
 * byte order, and DecodeTexel turns it into the bytes of one host texel, unless blocks are to be
 * kept. The bit helpers favour plainness over speed, reading bit by bit and fetching a block again
 * for each of its texels. Layout and tiling come from the SDK's own functions, so mistakes there
 * would not show up as a difference.
 */
#include "tests/kestrane/resources/textures/reference_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "qorlith-sdk/src/graphics/texture_format.h"
#include "qorlith-sdk/src/graphics/texture_layout.h"
#include "qorlith-sdk/src/graphics/texture_tiling.h"

namespace test {
namespace {

using namespace qor::graphics;
using enum xenos::TextureFormat;
using Bytes = std::vector<uint8_t>;

// Bits count from the lowest bit of byte 0 upwards, so fields may cross bytes. In {0x00, 0xF8},
// bits 11 to 15 give 31. The field must lie inside the block.
uint32_t Field(const Bytes& block, uint32_t first_bit, uint32_t bits) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < bits; ++i) {
    value |= (block[(first_bit + i) / 8] >> (first_bit + i) % 8 & 1) << i;
  }
  return value;
}

// The field's bits, repeated until `width` are filled.
uint32_t Repeated(const Bytes& block, uint32_t first_bit, uint32_t bits, uint32_t width = 8) {
  // Two copies are joined and the surplus low bits dropped, so `width` may be at most twice
  // `bits`. For 5 bits to 8, 17 becomes 17 * 32 + 17 = 561, and 561 >> 2 is 140. All ones stay all
  // ones.
  const uint32_t value = Field(block, first_bit, bits);
  return (value << bits | value) >> (2 * bits - width);
}

// Writes each value low byte first and drops whatever lies above `bytes_each` bytes.
Bytes Pack(uint32_t bytes_each, std::initializer_list<uint32_t> values) {
  Bytes bytes;
  for (const uint32_t value : values) {
    for (uint32_t i = 0; i < bytes_each; ++i) bytes.push_back(value >> 8 * i);
  }
  return bytes;
}

// Divisions round down: 255 and 0 give 170 and 85.
uint32_t Palette4(uint32_t a, uint32_t b, uint32_t index) {
  return std::array{a, b, (2 * a + b) / 3, (a + 2 * b) / 3}[index];
}

// `at` is the first bit of the colour part.
Bytes Color(const Bytes& block, uint32_t at, uint32_t texel, bool dxt1, uint32_t alpha) {
  const uint32_t index = Field(block, at + 32 + 2 * texel, 2);
  // The raw 16-bit colours are compared, and equality also selects three colours. Other formats
  // than DXT1 use four colours whatever the order.
  const bool three_colors = dxt1 && Field(block, at, 16) <= Field(block, at + 16, 16);
  if (three_colors && index == 3) return {0, 0, 0, 0};
  const auto channel = [&](uint32_t first, uint32_t bits) {
    const uint32_t a = Repeated(block, at + first, bits);
    const uint32_t b = Repeated(block, at + 16 + first, bits);
    return three_colors && index == 2 ? (a + b) / 2 : Palette4(a, b, index);
  };
  return Pack(1, {channel(11, 5), channel(5, 6), channel(0, 5), alpha});
}

uint32_t Alpha(const Bytes& block, uint32_t at, uint32_t texel) {
  const uint32_t a = Field(block, at, 8);
  const uint32_t b = Field(block, at + 8, 8);
  // With a > b, seven steps fill entries 2 to 7 and overwrite the 255. Otherwise five steps fill
  // entries 2 to 5, leaving 0 and 255 as the last two. For a = 70 and b = 0, entry 2 is 6 * 70 / 7
  // = 60.
  std::array<uint32_t, 8> palette = {a, b, 0, 0, 0, 0, 0, 255};
  const uint32_t steps = a > b ? 7 : 5;
  for (uint32_t i = 1; i < steps; ++i) palette[i + 1] = ((steps - i) * a + i * b) / steps;
  return palette[Field(block, at + 16 + 3 * texel, 3)];
}

Bytes Float(double value) {
  return Pack(4, {std::bit_cast<uint32_t>(static_cast<float>(value))});
}

Bytes DecodeTexel(xenos::TextureFormat format, const Bytes& b, uint32_t texel) {
  const auto field = [&](uint32_t first, uint32_t bits) { return Field(b, first, bits); };
  const auto to8 = [&](uint32_t first, uint32_t bits) { return Repeated(b, first, bits); };
  const auto to16 = [&](uint32_t first, uint32_t bits) { return Repeated(b, first, bits, 16); };
  switch (format) {
    case k_1_5_5_5:
      // The first and third components trade places: 0x001F becomes 0x7C00.
      return Pack(2, {field(10, 5) | field(5, 5) << 5 | field(0, 5) << 10 | field(15, 1) << 15});
    case k_5_6_5:
      return Pack(1, {to8(0, 5), to8(5, 6), to8(11, 5), to8(11, 5)});
    case k_6_5_5:
      // Rotates the lowest five bits to the top, so 0x001F becomes 0xF800 and the other eleven
      // bits move down by five.
      return Pack(2, {field(5, 11) | field(0, 5) << 11});
    case k_4_4_4_4:
      return Pack(1, {to8(0, 4), to8(4, 4), to8(8, 4), to8(12, 4)});
    case k_Cr_Y1_Cb_Y0_REP:
      // Two texels share the four bytes. Each has its own byte, b[0] or b[2], and both use b[1]
      // and b[3].
      return {b[3], b[2 * texel], b[1], b[1]};
    case k_Y1_Cr_Y0_Cb_REP:
      return {b[2], b[2 * texel + 1], b[0], b[0]};
    case k_11_11_10:
      return Pack(2, {to16(0, 10), to16(10, 11), to16(21, 11), 0xFFFF});
    case k_10_11_11:
      return Pack(2, {to16(0, 11), to16(11, 11), to16(22, 10), 0xFFFF});
    case k_DXT1:
      return Color(b, 0, texel, true, 255);
    case k_DXT2_3:
      return Color(b, 64, texel, false, to8(4 * texel, 4));
    case k_DXT4_5:
      return Color(b, 64, texel, false, Alpha(b, 0, texel));
    case k_DXN:
      return Pack(1, {Alpha(b, 0, texel), Alpha(b, 64, texel)});
    case k_DXT3A:
      return Pack(1, {to8(4 * texel, 4)});
    case k_DXT5A:
      return Pack(1, {Alpha(b, 0, texel)});
    case k_CTX1: {
      const uint32_t index = field(32 + 2 * texel, 2);
      return Pack(1, {Palette4(b[1], b[3], index), Palette4(b[0], b[2], index)});
    }
    case k_24_8:
      // Adding the top bit stretches the range so that 0 stays 0 and 0xFFFFFF becomes 2^24 / 2^24
      // = 1. Values below 0x800000 are not changed.
      return Float(std::ldexp(field(8, 24) + field(31, 1), -24));
    case k_24_8_FLOAT: {
      const int exponent = field(28, 4);
      const double fraction = std::ldexp(field(8, 20), -20);
      // Exponent 0 has no implied leading one and uses the scale of exponent 1, 2^-14, so small
      // values run on to zero without a gap.
      return Float(exponent ? std::ldexp(1 + fraction, exponent - 15) : std::ldexp(fraction, -14));
    }
    default:
      // Formats without a case are expected to reach the host byte for byte.
      return b;
  }
}

// Finds the blocks of one layer of one level.
class LevelReader {
 public:
  LevelReader(const uint8_t* memory, const GuestTexture& texture, uint32_t level, uint32_t layer)
      : texture_(texture), format_(GuestFormatInfo::Get(texture.format)) {
    const texture_util::GuestLayout layout = *texture_util::ComputeGuestLayout(
        {texture.dimension, texture.Pitch(), texture.width, texture.height, texture.depth,
         texture.tiled, texture.format, texture.packed_mips, true, texture.levels - 1});
    // Levels from packed_level on share one stored level: with packed_level 2, level 4 is read
    // from the storage of level 2, at its own origin_. Level 0 has its own address, even when it
    // is packed.
    const uint32_t stored = std::min(level, layout.packed_level);
    level_ = level == 0 ? layout.base : layout.mips[stored];
    data_ = memory + (level == 0 ? texture.base : texture.mips + layout.mip_offsets[stored]) +
            layer * level_.array_slice_stride;
    if (level >= layout.packed_level) {
      origin_ = *texture_util::PackedLevelOffset(
          texture.width, texture.height, is_3d() ? texture.depth : 1, texture.format, level);
    }
  }

  bool is_3d() const { return texture_.dimension == GuestTexture::Dimension::k3D; }

  Bytes Block(uint32_t x, uint32_t y, uint32_t z) const {
    const uint8_t* guest = data_ + Offset(x + origin_.x, y + origin_.y, z + origin_.z);
    // Each byte order is an exclusive or of the address; one wider than the block does nothing.
    uint32_t flip = std::array{0, 1, 3, 2}[static_cast<size_t>(texture_.endian)];
    Bytes block(format_.BytesPerBlock());
    // With flip 3, bytes 0 to 3 come from 3, 2, 1, 0. In a 2-byte block that would read outside
    // the block, so the flip is dropped.
    if (flip >= block.size()) flip = 0;
    for (size_t i = 0; i < block.size(); ++i) block[i] = guest[i ^ flip];
    return block;
  }

 private:
  uint32_t Offset(uint32_t x, uint32_t y, uint32_t z) const {
    const uint32_t bytes = format_.BytesPerBlock();
    // z_slice_stride counts rows here, hence the product with row_pitch, which is in bytes. The
    // tiled functions take the pitch in blocks instead.
    if (!texture_.tiled) return (z * level_.z_slice_stride + y) * level_.row_pitch + x * bytes;
    const uint32_t pitch = level_.row_pitch / bytes;
    const uint32_t log2 = format_.BytesPerBlockLog2();
    return is_3d() ? texture_util::TiledOffset3D(x, y, z, pitch, level_.z_slice_stride, log2)
                   : texture_util::TiledOffset2D(x, y, pitch, log2);
  }

  const GuestTexture& texture_;
  const GuestFormatInfo& format_;
  texture_util::GuestLayout::Level level_;
  const uint8_t* data_;
  texture_util::BlockOffset origin_;
};

}  // namespace

Bytes DecodeLevel(const uint8_t* physical_base, const GuestTexture& texture, uint32_t level,
                  uint32_t layer, bool keep_blocks) {
  const LevelReader reader(physical_base, texture, level, layer);
  const uint32_t block_width = GuestFormatInfo::Get(texture.format).block_width;
  const uint32_t block_height = GuestFormatInfo::Get(texture.format).block_height;
  // Sides halve with each level but stop at 1, so 70x1 is 17x1 at level 2.
  const auto size = [&](uint32_t whole) { return std::max(whole >> level, 1u); };

  Bytes host;
  for (uint32_t z = 0; z < (reader.is_3d() ? size(texture.depth) : 1); ++z) {
    for (uint32_t y = 0; y < size(texture.height); y += keep_blocks ? block_height : 1) {
      for (uint32_t x = 0; x < size(texture.width); x += keep_blocks ? block_width : 1) {
        const Bytes block = reader.Block(x / block_width, y / block_height, z);
        // Texels count row by row within a block: in a 4x4 format, x = 5 and y = 6 is block (1,
        // 1), texel 2 * 4 + 1 = 9.
        const uint32_t texel = y % block_height * block_width + x % block_width;
        const Bytes bytes = keep_blocks ? block : DecodeTexel(texture.format, block, texel);
        host.insert(host.end(), bytes.begin(), bytes.end());
      }
    }
  }
  return host;
}

}  // namespace test
