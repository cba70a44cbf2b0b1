/*
 * Decides which guest formats a resolve can have written and which host format holds each, and
 * hands out the views of a resolved texture's layers. The packed copy is created when its first
 * view is asked for and then stays with the texture, so Bytes can grow between calls.
 */
#include "kestrane/src/resources/resolved_texture.h"

#include <fmt/core.h>

#include "kestrane/src/gpu/device.h"
#include "qorlith-sdk/src/graphics/texture_format.h"

namespace kestrane {
namespace {

using gpu::Format;
using qor::graphics::xenos::TextureFormat;
using enum TextureFormat;

// A guest format that is not listed has no host texture. The 16-bit packed colours are widened to
// 8 bits a channel, so 5_6_5 keeps all its bits.
constexpr std::pair<TextureFormat, Format> kHostFormats[] = {
    {k_8, Format::kR8Unorm},
    {k_1_5_5_5, Format::kRgba8Unorm},
    {k_5_6_5, Format::kRgba8Unorm},
    {k_8_8_8_8, Format::kRgba8Unorm},
    {k_4_4_4_4, Format::kRgba8Unorm},
    {k_8_8_8_8_AS_16_16_16_16, Format::kRgba8Unorm},
    {k_2_10_10_10, Format::kRgb10A2Unorm},
    {k_2_10_10_10_AS_16_16_16_16, Format::kRgb10A2Unorm},
    {k_8_8, Format::kRg8Unorm},
    {k_10_11_11, Format::kR11G11B10Float},
    {k_11_11_10, Format::kR11G11B10Float},
    {k_24_8, Format::kR32Float},
    {k_24_8_FLOAT, Format::kR32Float},
    {k_32_FLOAT, Format::kR32Float},
    {k_16, Format::kR16Unorm},
    {k_16_16, Format::kRg16Unorm},
    {k_16_16_16_16, Format::kRgba16Unorm},
    {k_16_EXPAND, Format::kR16Float},
    {k_16_FLOAT, Format::kR16Float},
    {k_16_16_EXPAND, Format::kRg16Float},
    {k_16_16_FLOAT, Format::kRg16Float},
    {k_16_16_16_16_EXPAND, Format::kRgba16Float},
    {k_16_16_16_16_FLOAT, Format::kRgba16Float},
    {k_32_32_FLOAT, Format::kRg32Float},
    {k_32_32_32_32_FLOAT, Format::kRgba32Float},
};

}  // namespace

bool ResolvableFormat(TextureFormat format) {
  // The range check has to come first, as Get is meant for known format numbers only. A block
  // height of 1 rules out formats compressed in 4x4 blocks. True here does not promise that
  // ResolveHostFormat has an entry.
  return static_cast<uint32_t>(format) < qor::graphics::xenos::kTextureFormatCount &&
         qor::graphics::GuestFormatInfo::Get(format).block_height == 1;
}

Format ResolveHostFormat(TextureFormat format) {
  for (const auto& [guest_format, host_format] : kHostFormats) {
    if (guest_format == format) return host_format;
  }
  return Format::kUnknown;
}

gpu::TextureView* ResolvedTexture::LevelView(uint32_t layer) const {
  return texture && layer < guest.depth ? texture->TargetView(layer) : nullptr;
}

gpu::TextureView* ResolvedTexture::PackedLevelView(gpu::Device& device, uint32_t layer) {
  if (!texture || guest.cube || layer >= guest.depth) return nullptr;
  if (!packed) {
    // The copied description keeps the size, type and layer count, so a layer number means the
    // same in both textures.
    gpu::TextureDesc desc = texture->desc();
    desc.name =
        fmt::format("Kestrane resolve packed {}x{}x{}", guest.width, guest.height, guest.depth);
    desc.format = Format::kRgba8Unorm;
    packed = device.CreateTexture(desc);
    // packed stays null on failure, so the next call tries again.
    if (!packed) return nullptr;
    packed_shader_view = packed->SampledView();
  }
  return packed->TargetView(layer);
}

uint64_t ResolvedTexture::Bytes() const {
  return (texture ? TextureBytes(texture->desc()) : 0) +
         (packed ? TextureBytes(packed->desc()) : 0);
}

}  // namespace kestrane
