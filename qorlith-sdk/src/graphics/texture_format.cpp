/*
 * Describes the guest texture formats in a constant table and reduces some variants to a shared
 * format. Get indexes the table by the format's number, so the order of the rows matters. Block
 * size and bits per texel in a row give the bytes per block that the layout code works with:
 * k_DXT1 has 4 * 4 * 4 / 8 = 8.
 */
#include "qorlith-sdk/src/graphics/texture_format.h"

namespace qor::graphics {
namespace {

using enum xenos::TextureFormat;
using enum GuestFormatInfo::Kind;

// Makes the enumerator and its name from one token, so the two cannot differ. A row must sit at
// its enumerator's number, since Get does not compare the `format` field. A row left out would
// shift the later ones and leave a zeroed entry at the end, and the layout code divides by the
// block width.
#define QOR_FORMAT(format, ...) \
  { format, #format, __VA_ARGS__ }

// Kind, block width, block height, bits per texel.
constexpr GuestFormatInfo kFormats[xenos::kTextureFormatCount] = {
    QOR_FORMAT(k_1_REVERSE, kUncompressed, 1, 1, 1),
    QOR_FORMAT(k_1, kUncompressed, 1, 1, 1),
    QOR_FORMAT(k_8, kResolvable, 1, 1, 8),
    QOR_FORMAT(k_1_5_5_5, kResolvable, 1, 1, 16),
    QOR_FORMAT(k_5_6_5, kResolvable, 1, 1, 16),
    QOR_FORMAT(k_6_5_5, kResolvable, 1, 1, 16),
    QOR_FORMAT(k_8_8_8_8, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_2_10_10_10, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_8_A, kResolvable, 1, 1, 8),
    QOR_FORMAT(k_8_B, kResolvable, 1, 1, 8),
    QOR_FORMAT(k_8_8, kResolvable, 1, 1, 16),
    QOR_FORMAT(k_Cr_Y1_Cb_Y0_REP, kCompressed, 2, 1, 16),
    QOR_FORMAT(k_Y1_Cr_Y0_Cb_REP, kCompressed, 2, 1, 16),
    QOR_FORMAT(k_16_16_EDRAM, kUncompressed, 1, 1, 32),
    QOR_FORMAT(k_8_8_8_8_A, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_4_4_4_4, kResolvable, 1, 1, 16),
    QOR_FORMAT(k_10_11_11, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_11_11_10, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_DXT1, kCompressed, 4, 4, 4),
    QOR_FORMAT(k_DXT2_3, kCompressed, 4, 4, 8),
    QOR_FORMAT(k_DXT4_5, kCompressed, 4, 4, 8),
    QOR_FORMAT(k_16_16_16_16_EDRAM, kUncompressed, 1, 1, 64),
    QOR_FORMAT(k_24_8, kUncompressed, 1, 1, 32),
    QOR_FORMAT(k_24_8_FLOAT, kUncompressed, 1, 1, 32),
    QOR_FORMAT(k_16, kResolvable, 1, 1, 16),
    QOR_FORMAT(k_16_16, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_16_16_16_16, kResolvable, 1, 1, 64),
    QOR_FORMAT(k_16_EXPAND, kUncompressed, 1, 1, 16),
    QOR_FORMAT(k_16_16_EXPAND, kUncompressed, 1, 1, 32),
    QOR_FORMAT(k_16_16_16_16_EXPAND, kUncompressed, 1, 1, 64),
    QOR_FORMAT(k_16_FLOAT, kResolvable, 1, 1, 16),
    QOR_FORMAT(k_16_16_FLOAT, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_16_16_16_16_FLOAT, kResolvable, 1, 1, 64),
    QOR_FORMAT(k_32, kUncompressed, 1, 1, 32),
    QOR_FORMAT(k_32_32, kUncompressed, 1, 1, 64),
    QOR_FORMAT(k_32_32_32_32, kUncompressed, 1, 1, 128),
    QOR_FORMAT(k_32_FLOAT, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_32_32_FLOAT, kResolvable, 1, 1, 64),
    QOR_FORMAT(k_32_32_32_32_FLOAT, kResolvable, 1, 1, 128),
    QOR_FORMAT(k_32_AS_8, kCompressed, 4, 1, 8),
    QOR_FORMAT(k_32_AS_8_8, kCompressed, 2, 1, 16),
    QOR_FORMAT(k_16_MPEG, kUncompressed, 1, 1, 16),
    QOR_FORMAT(k_16_16_MPEG, kUncompressed, 1, 1, 32),
    QOR_FORMAT(k_8_INTERLACED, kUncompressed, 1, 1, 8),
    QOR_FORMAT(k_32_AS_8_INTERLACED, kCompressed, 4, 1, 8),
    QOR_FORMAT(k_32_AS_8_8_INTERLACED, kCompressed, 1, 1, 16),
    QOR_FORMAT(k_16_INTERLACED, kUncompressed, 1, 1, 16),
    QOR_FORMAT(k_16_MPEG_INTERLACED, kUncompressed, 1, 1, 16),
    QOR_FORMAT(k_16_16_MPEG_INTERLACED, kUncompressed, 1, 1, 32),
    QOR_FORMAT(k_DXN, kCompressed, 4, 4, 8),
    QOR_FORMAT(k_8_8_8_8_AS_16_16_16_16, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_DXT1_AS_16_16_16_16, kCompressed, 4, 4, 4),
    QOR_FORMAT(k_DXT2_3_AS_16_16_16_16, kCompressed, 4, 4, 8),
    QOR_FORMAT(k_DXT4_5_AS_16_16_16_16, kCompressed, 4, 4, 8),
    QOR_FORMAT(k_2_10_10_10_AS_16_16_16_16, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_10_11_11_AS_16_16_16_16, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_11_11_10_AS_16_16_16_16, kResolvable, 1, 1, 32),
    QOR_FORMAT(k_32_32_32_FLOAT, kUncompressed, 1, 1, 96),
    QOR_FORMAT(k_DXT3A, kCompressed, 4, 4, 4),
    QOR_FORMAT(k_DXT5A, kCompressed, 4, 4, 4),
    QOR_FORMAT(k_CTX1, kCompressed, 4, 4, 4),
    QOR_FORMAT(k_DXT3A_AS_1_1_1_1, kCompressed, 4, 4, 4),
    QOR_FORMAT(k_8_8_8_8_GAMMA_EDRAM, kUncompressed, 1, 1, 32),
    QOR_FORMAT(k_2_10_10_10_FLOAT_EDRAM, kUncompressed, 1, 1, 32),
};

}  // namespace

const GuestFormatInfo& GuestFormatInfo::Get(xenos::TextureFormat format) {
  // The remainder keeps a number past the last format inside the array: with 64 formats, 70 reads
  // row 6, k_8_8_8_8. The table lives as long as the program, so callers may keep the reference.
  return kFormats[static_cast<uint32_t>(format) % xenos::kTextureFormatCount];
}

// Each result has the block size and bits per texel of its argument, so a layout computed for one
// fits the other. The kind can change: k_16_EXPAND is kUncompressed, but k_16_FLOAT is
// kResolvable. No result is itself a listed case, so applying this twice changes nothing.
xenos::TextureFormat BaseFormat(xenos::TextureFormat format) {
  switch (format) {
    case k_16_EXPAND:
      return k_16_FLOAT;
    case k_16_16_EXPAND:
      return k_16_16_FLOAT;
    case k_16_16_16_16_EXPAND:
      return k_16_16_16_16_FLOAT;
    case k_8_8_8_8_AS_16_16_16_16:
      return k_8_8_8_8;
    case k_DXT1_AS_16_16_16_16:
      return k_DXT1;
    case k_DXT2_3_AS_16_16_16_16:
      return k_DXT2_3;
    case k_DXT4_5_AS_16_16_16_16:
      return k_DXT4_5;
    case k_2_10_10_10_AS_16_16_16_16:
      return k_2_10_10_10;
    case k_10_11_11_AS_16_16_16_16:
      return k_10_11_11;
    case k_11_11_10_AS_16_16_16_16:
      return k_11_11_10;
    case k_8_8_8_8_GAMMA_EDRAM:
      return k_8_8_8_8;
    // Other formats pass through, k_DXT3A_AS_1_1_1_1 and k_2_10_10_10_FLOAT_EDRAM among them. A
    // number out of range is not reduced here as it is in Get.
    default:
      return format;
  }
}

}  // namespace qor::graphics
