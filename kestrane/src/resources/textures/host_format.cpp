/*
 * Two tables, both built at compile time and indexed by the guest format, give the host format,
 * the load conversion and the swizzle for a texture. The first describes the usual way to hold
 * each format; the second has rows only for compressed formats that can be unpacked to plain
 * texels instead. HostFormatFor chooses between them by the texture's size and by whether the
 * device takes BC formats. The tables are constants, so a returned reference stays valid for the
 * whole run.
 */
#include "kestrane/src/resources/textures/host_format.h"

#include <array>
#include <initializer_list>

namespace kestrane {
namespace {

namespace xenos = qor::graphics::xenos;
using enum xenos::TextureFormat;
using enum gpu::Format;
using enum LoadKind;

// Texels along each side of a block, for all the formats in kDecompressedFormats.
constexpr uint32_t kCompressedBlockSize = 4;

constexpr uint32_t kR = 0, kG = 1, kB = 2, kA = 3;
// The letters stand for the guest's four components in order, and each names the host component to
// read. With kBrgg the first guest component comes from host blue, the second from red and the
// last two from green. A repeated letter fills components that the format lacks.
constexpr uint32_t kRrrr = xenos::MakeSwizzle(kR, kR, kR, kR);
constexpr uint32_t kRggg = xenos::MakeSwizzle(kR, kG, kG, kG);
constexpr uint32_t kRgbb = xenos::MakeSwizzle(kR, kG, kB, kB);
constexpr uint32_t kRgba = xenos::MakeSwizzle(kR, kG, kB, kA);
constexpr uint32_t kBgra = xenos::MakeSwizzle(kB, kG, kR, kA);
constexpr uint32_t kBrgg = xenos::MakeSwizzle(kB, kR, kG, kG);

struct Row {
  std::initializer_list<xenos::TextureFormat> guest_formats;
  HostFormat host;
};

using Table = std::array<HostFormat, xenos::kTextureFormatCount>;

// Spreads each row over the formats it lists; if a format were listed twice, the later row would
// win. A format in no row keeps the defaults of HostFormat: unknown format, no load kind, identity
// swizzle.
constexpr Table ByGuestFormat(std::initializer_list<Row> rows) {
  Table table;
  table.fill({});
  for (const Row& row : rows) {
    for (const xenos::TextureFormat format : row.guest_formats) {
      table[static_cast<size_t>(format)] = row.host;
    }
  }
  return table;
}

// Keys hold base formats only, so the others need no rows.
constexpr Table kHostFormats = ByGuestFormat({
    {{k_8, k_8_A}, {kR8Unorm, k8Bpb, kRrrr, kR8Snorm}},
    {{k_8_8}, {kRg8Unorm, k16Bpb, kRggg, kRg8Snorm}},
    {{k_8_8_8_8}, {kRgba8Unorm, k32Bpb, kRgba, kRgba8Snorm}},
    {{k_16}, {kR16Unorm, k16Bpb, kRrrr, kR16Snorm}},
    {{k_16_16}, {kRg16Unorm, k32Bpb, kRggg, kRg16Snorm}},
    {{k_16_16_16_16}, {kRgba16Unorm, k64Bpb, kRgba, kRgba16Snorm}},

    {{k_1_5_5_5}, {kB5G5R5A1Unorm, kR5G5B5A1ToB5G5R5A1, kRgba}},
    {{k_5_6_5}, {kRgba8Unorm, kR5G6B5ToRgba8, kRgbb}},
    {{k_6_5_5}, {kB5G6R5Unorm, kR5G5B6ToB5G6R5, kBrgg}},
    {{k_4_4_4_4}, {kRgba8Unorm, kR4G4B4A4ToRgba8, kRgba}},
    {{k_2_10_10_10}, {kRgb10A2Unorm, k32Bpb, kBgra}},
    {{k_10_11_11}, {kRgba16Unorm, kR11G11B10ToRgba16, kRgbb}},
    {{k_11_11_10}, {kRgba16Unorm, kR10G11B11ToRgba16, kRgbb}},
    {{k_Cr_Y1_Cb_Y0_REP}, {kRgba8Unorm, kGbgr8ToRgb8, kRgbb}},
    {{k_Y1_Cr_Y0_Cb_REP}, {kRgba8Unorm, kBgrg8ToRgb8, kRgbb}},

    {{k_DXT1}, {kBc1Unorm, k64Bpb, kRgba}},
    {{k_DXT2_3}, {kBc2Unorm, k128Bpb, kRgba}},
    {{k_DXT4_5}, {kBc3Unorm, k128Bpb, kRgba}},
    {{k_DXN}, {kBc5Unorm, k128Bpb, kRggg}},
    {{k_DXT5A}, {kBc4Unorm, k64Bpb, kRrrr}},
    {{k_DXT3A}, {kR8Unorm, kDxt3aToR8, kRrrr}},
    {{k_CTX1}, {kRg8Unorm, kCtx1ToRg8, kRggg}},

    {{k_24_8}, {kR32Float, kDepthUnorm, kRrrr}},
    {{k_24_8_FLOAT}, {kR32Float, kDepthFloat, kRrrr}},
    {{k_16_FLOAT}, {kR16Float, k16Bpb, kRrrr}},
    {{k_16_16_FLOAT}, {kRg16Float, k32Bpb, kRggg}},
    {{k_16_16_16_16_FLOAT}, {kRgba16Float, k64Bpb, kRgba}},
    {{k_32_FLOAT}, {kR32Float, k32Bpb, kRrrr}},
    {{k_32_32_FLOAT}, {kRg32Float, k64Bpb, kRggg}},
    {{k_32_32_32_32_FLOAT}, {kRgba32Float, k128Bpb, kRgba}},

    // Not supported, but their swizzles apply to the placeholder. Those not listed have kRgba.
    {{k_1_REVERSE, k_1, k_8_B, k_32, k_32_AS_8, k_16_MPEG, k_8_INTERLACED, k_32_AS_8_INTERLACED,
      k_16_INTERLACED, k_16_MPEG_INTERLACED},
     {.swizzle = kRrrr}},
    {{k_16_16_EDRAM, k_32_32, k_32_AS_8_8, k_16_16_MPEG, k_32_AS_8_8_INTERLACED,
      k_16_16_MPEG_INTERLACED},
     {.swizzle = kRggg}},
    {{k_32_32_32_FLOAT}, {.swizzle = kRgbb}},
});

// A format without a row stays kUnknown here, which HostFormatFor reads as having no decompressed
// form. k_DXT3A and k_CTX1 need none, since their rows above already convert them to plain texels.
constexpr Table kDecompressedFormats = ByGuestFormat({
    {{k_DXT1}, {kRgba8Unorm, kDxt1ToRgba8, kRgba}},
    {{k_DXT2_3}, {kRgba8Unorm, kDxt3ToRgba8, kRgba}},
    {{k_DXT4_5}, {kRgba8Unorm, kDxt5ToRgba8, kRgba}},
    {{k_DXN}, {kRg8Unorm, kDxnToRg8, kRggg}},
    {{k_DXT5A}, {kR8Unorm, kDxt5aToR8, kRrrr}},
});

}  // namespace

const HostFormat& HostFormatFor(const qor::graphics::TextureKey& key, bool bc_supported) {
  // The index is not checked, so the key's format must be below kTextureFormatCount.
  const auto index = static_cast<size_t>(key.format);
  const HostFormat& decompressed = kDecompressedFormats[index];
  const bool whole_blocks =
      key.Width() % kCompressedBlockSize == 0 && key.Height() % kCompressedBlockSize == 0;
  // With BC support a 64x64 DXT1 texture stays BC1, but a 130x64 one is unpacked to RGBA8, as 130
  // % 4 is 2. A format such as k_8 uses the first table whatever its size.
  const bool decompress = decompressed.format != kUnknown && !(bc_supported && whole_blocks);
  return decompress ? decompressed : kHostFormats[index];
}

}  // namespace kestrane
