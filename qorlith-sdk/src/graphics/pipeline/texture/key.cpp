/*
 * Turns a texture fetch constant into the key that names a cached texture, and derives from a key
 * its hash, guest layout, log text and the key of its next smaller level. A constant that cannot
 * be used gives an empty BindingInfo, whose key is not valid. Sizes are stored minus one and
 * pitches in units of kPitchUnit, so code that edits a key must convert both.
 */
#include "qorlith-sdk/src/graphics/pipeline/texture/key.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <string>

#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/conversions.h"
#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/texture_fetch.h"
#include "qorlith-sdk/src/graphics/texture_format.h"

namespace qor::graphics {
namespace {

constexpr uint32_t kMax1DWidth = 8192;
constexpr uint32_t kMaxPitchTexels = 16383;
constexpr uint32_t kLinearMipRowAlignment = 256;  // Bytes.

std::string Describe(const TextureKey& key) {
  return fmt::format("{} {}{}x{}x{} {} {} texture with {} {}packed mip level{}",
                     key.tiled ? "tiled" : "linear", key.scaled_resolve ? "scaled " : "",
                     key.Width(), key.Height(), key.Depth(), DimensionName(key.dimension),
                     GuestFormatInfo::Get(key.format).name, key.LevelCount(),
                     key.packed_mips ? "" : "un", key.highest_level != 0 ? "s" : "");
}

// In texels.
uint32_t PitchOfLevel1(const TextureKey& key) {
  const GuestFormatInfo& format = GuestFormatInfo::Get(key.format);
  // The level's width follows from the base rounded up to a power of two: 100 texels give 128 / 2
  // = 64, not 50.
  const uint32_t width = std::max(std::bit_ceil(key.Width()) / 2, 1u);
  const uint32_t pitch = AlignUp(AlignUp(width, format.block_width), TextureKey::kPitchUnit);
  const uint32_t block_bytes = format.BytesPerBlock();
  // Tiled levels get no row alignment in bytes, and a block of 0 bytes would divide by zero below.
  if (key.tiled || block_bytes == 0) return pitch;
  // With 1x1 blocks of 4 bytes, a pitch of 32 texels is a row of 128 bytes, which rounds up to 256
  // and comes back as 64 texels.
  const uint32_t row_bytes = pitch / format.block_width * block_bytes;
  return AlignUp(row_bytes, kLinearMipRowAlignment) / block_bytes * format.block_width;
}

std::string WordsOf(const xenos::TextureFetchConstant& fetch) {
  const auto words = std::bit_cast<std::array<uint32_t, xenos::kTextureFetchConstantWords>>(fetch);
  return fmt::format("{:08X}", fmt::join(words, " "));
}

bool HasTextureType(const xenos::TextureFetchConstant& fetch) {
  if (fetch.type == xenos::FetchConstantType::kTexture) return true;
  if (fetch.type != xenos::FetchConstantType::kInvalidTexture) {
    QOR_GPU_LOG_WARN("Texture fetch constant ({}) is completely invalid!", WordsOf(fetch));
    return false;
  }
  // The option lets only this type through; types other than these two were refused above whatever
  // it says.
  if (GpuAllowInvalidFetchConstantsFlag()) return true;
  QOR_GPU_LOG_WARN(
      "Texture fetch constant ({}) has the \"invalid\" type; set "
      "gpu_allow_invalid_fetch_constants to let it through",
      WordsOf(fetch));
  return false;
}

bool IsUsable1D(const xenos::TextureFetchConstant& fetch, uint32_t width) {
  // The checks do not stop at the first failure, so one call logs each reason that applies.
  const bool too_wide = width > kMax1DWidth;
  if (too_wide) QOR_GPU_LOG_ERROR("1D texture is too wide ({} texels), ignoring it", width);
  if (fetch.tiled) QOR_GPU_LOG_ERROR("1D texture is tiled, ignoring it");
  if (fetch.packed_mips) QOR_GPU_LOG_ERROR("1D texture has packed mips, ignoring it");
  return !too_wide && !fetch.tiled && !fetch.packed_mips;
}

}  // namespace

size_t TextureKey::Hash::operator()(const TextureKey& key) const {
  // Hashes the raw bytes, so keys that compare equal must not differ in padding or unused bits.
  return XXH3_64bits(&key, sizeof(key));
}

std::optional<texture_util::GuestLayout> TextureKey::Layout() const {
  return texture_util::ComputeGuestLayout({.dimension = dimension,
                                           .pitch = pitch,
                                           .width = Width(),
                                           .height = Height(),
                                           .depth_or_array_size = Depth(),
                                           .tiled = tiled != 0,
                                           .format = format,
                                           .packed_mips = packed_mips != 0,
                                           .has_base = base_page != 0,
                                           .highest_level = highest_level});
}

std::optional<TextureKey> TextureKey::WithoutTopLevel() const {
  if (mip_page == 0 || highest_level == 0) return std::nullopt;
  const auto halved = [](uint32_t size) { return std::max(size / 2, 1u); };
  // A 3D texture 8 deep drops to 4, while an array of 8 keeps its 8 slices.
  const uint32_t depth = Is3D() ? halved(Depth()) : Depth();
  // Nothing would shrink, so there is no smaller level to give.
  if (Width() == 1 && Height() == 1 && depth == Depth()) return std::nullopt;
  const uint32_t pitch_texels = PitchOfLevel1(*this);
  if (pitch_texels > kMaxPitchTexels) return std::nullopt;

  TextureKey key = *this;
  // Level 1 takes the place of the base and becomes the only level. Fields not set here, such as
  // format and signed_separate, stay as copied.
  key.base_page = mip_page;
  key.width_minus_1 = halved(Width()) - 1;
  key.height_minus_1 = halved(Height()) - 1;
  key.depth_minus_1 = depth - 1;
  key.pitch = std::max(pitch_texels / kPitchUnit, 1u);
  key.highest_level = 0;
  // With no mips left, a second call on the result returns nullopt.
  key.mip_page = 0;
  key.packed_mips = 0;
  return key;
}

void TextureKey::LogAction(std::string_view action) const {
  QOR_GPU_LOG_TRACE("{} {}, base at 0x{:08X} (pitch {}), mips at 0x{:08X}", action, Describe(*this),
                    BaseAddress(), pitch * kPitchUnit, MipAddress());
}

void TextureKey::LogAction(std::string_view action, const texture_util::GuestLayout& layout) const {
  QOR_GPU_LOG_TRACE(
      "{} {}, base at 0x{:08X} (pitch {}, size 0x{:08X}), mips at 0x{:08X} (size 0x{:08X})", action,
      Describe(*this), BaseAddress(), pitch * kPitchUnit, layout.base.level_data_extent,
      MipAddress(), layout.mips_total_extent);
}

BindingInfo BindingInfoFromFetchConstant(const xenos::TextureFetchConstant& fetch) {
  if (!HasTextureType(fetch)) return {};
  const texture_util::SizeAndMips size = texture_util::FetchSizeAndMips(fetch);
  // One page is enough: a texture may have mips and no base.
  if (size.base_page == 0 && size.mip_page == 0) return {};
  if (fetch.dimension == xenos::TextureDimension::k1D &&
      !IsUsable1D(fetch, size.width_minus_1 + 1)) {
    return {};
  }
  // scaled_resolve and signed_separate are left at their defaults: the constant alone does not
  // settle them, and FindOrCreate and MakeBinding set them on copies of the key.
  const TextureKey key{.base_page = size.base_page,
                       .dimension = fetch.dimension,
                       .width_minus_1 = size.width_minus_1,
                       .height_minus_1 = size.height_minus_1,
                       .tiled = fetch.tiled,
                       .packed_mips = fetch.packed_mips,
                       .mip_page = size.mip_page,
                       .depth_minus_1 = size.depth_minus_1,
                       .pitch = fetch.pitch,
                       .highest_level = size.highest_level,
                       .format = BaseFormat(fetch.format),
                       .endian = fetch.endian,
                       .valid = 1};
  // The signs go beside the key and not in it, so a change of signs alone lets MakeBinding keep
  // the textures it has.
  return {key, texture_util::SwizzleSigns(fetch)};
}

}  // namespace qor::graphics
