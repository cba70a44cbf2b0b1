/*
 * Finds or makes the host texture for a guest surface and kind, and answers which target was
 * written last over a piece of EDRAM. A surface becomes an ordered key of targets_; Get tries a
 * few recent results before the map and creates what is not there. The other searches walk
 * neighbouring keys and compare the sequence numbers that the drawing code stores in the targets.
 * FreeUnused advances the frame count that Get stamps on a target, and judges by that stamp what
 * to erase.
 */
#include "kestrane/src/resources/render_targets.h"

#include <bit>
#include <ranges>

#include "kestrane/src/gpu/device.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/registers.h"

namespace kestrane {
namespace {

namespace reg = qor::graphics::reg;
using gpu::Format;
using qor::graphics::xenos::ColorTargetFormat;
using qor::graphics::xenos::DepthTargetFormat;
using qor::graphics::xenos::MsaaSamples;
using renderer::GuestSurface;

// Gives a format and its AS variant one key, so that drawing with the one and then the other
// reaches the same target.
ColorTargetFormat StorageFormat(ColorTargetFormat format) {
  using enum ColorTargetFormat;
  if (format == k_2_10_10_10_AS_10_10_10_10) return k_2_10_10_10;
  if (format == k_2_10_10_10_FLOAT_AS_16_16_16_16) return k_2_10_10_10_FLOAT;
  return format;
}

// Expects a format that has been through StorageFormat. An AS variant has no case here and would
// give kUnknown, for which Create makes no texture.
Format HostColorFormat(ColorTargetFormat format) {
  using enum ColorTargetFormat;
  switch (format) {
    case k_8_8_8_8:
    case k_8_8_8_8_GAMMA:
    case k_2_10_10_10:
      return Format::kRgba8Unorm;
    case k_2_10_10_10_FLOAT:
    case k_16_16_16_16_FLOAT:
      return Format::kRgba16Float;
    case k_16_16:
      return Format::kRg16Snorm;
    case k_16_16_16_16:
      return Format::kRgba16Snorm;
    case k_16_16_FLOAT:
      return Format::kRg16Float;
    case k_32_FLOAT:
      return Format::kR32Float;
    case k_32_32_FLOAT:
      return Format::kRg32Float;
    default:
      return Format::kUnknown;
  }
}

bool IsFloatDepth(const RenderTargets::Key& key) {
  // Colour and depth formats share one number field, so the number means a depth format only once
  // is_depth is known to be set.
  return key.is_depth && static_cast<DepthTargetFormat>(key.format) == DepthTargetFormat::kD24FS8;
}

}  // namespace

void RenderTargets::Initialize(gpu::Device& device, Scale render_scale) {
  device_ = &device;
  scales_ = TargetScales::Uniform(render_scale);
  // Both usages are asked about because Create gives each depth target both.
  d24s8_usable_ =
      device.Supports(Format::kD24UnormS8Uint, gpu::Usage::kDepthTarget | gpu::Usage::kSampled);
  if (!d24s8_usable_) {
    QOR_LOG_INFO(
        "[kestrane] the device has no D24_UNORM_S8_UINT depth targets: the guest's D24S8 depth is "
        "D32_FLOAT_S8X24_UINT (D103)");
  }
}

RenderTargets::Key RenderTargets::KeyFor(const GuestSurface& surface) {
  const auto layout = std::bit_cast<reg::SurfaceInfo>(surface.surface_info);
  // A depth surface has its base and format in the same bits.
  const auto info = std::bit_cast<reg::ColorInfo>(surface.info);
  // The size is part of the key: two surfaces alike in base, pitch and format but not in height
  // get a target each.
  return {
      .is_depth = surface.is_depth,
      .base = info.base,
      .pitch = layout.pitch,
      .msaa_samples = layout.msaa_samples,
      .format = static_cast<uint32_t>(surface.is_depth ? info.format : StorageFormat(info.format)),
      .width = surface.width,
      .height = surface.height};
}

RenderTarget* RenderTargets::Get(const GuestSurface& surface, TargetKind kind) {
  if (surface.address == 0) return nullptr;
  RenderTarget* const target = FindOrCreate({KeyFor(surface), kind});
  if (target) target->last_used_frame = frame_;
  return target;
}

RenderTarget* RenderTargets::FindOrCreate(const Id& id) {
  for (const RecentLookup& recent : recent_) {
    if (recent.target && recent.id == id) return recent.target;
  }
  const auto [entry, is_new] = targets_.try_emplace(id);
  RenderTarget& target = entry->second;
  if (is_new) Create(id, target);
  // A failed creation leaves its entry in the map without a texture. Later calls end here, with no
  // second attempt and no second log line.
  if (!target.texture) return nullptr;
  // Map entries do not move, so the pointer holds until FreeUnused erases the entry. The slots are
  // filled in turn: with four of them, the fifth new result replaces the first.
  recent_[next_recent_++ % recent_.size()] = {id, &target};
  return &target;
}

Format RenderTargets::HostFormat(const Key& key) const {
  if (!key.is_depth) return HostColorFormat(static_cast<ColorTargetFormat>(key.format));
  // Float depth takes the 32-bit float format on every device; D24S8 depth takes it only where the
  // 24-bit one is not usable.
  return d24s8_usable_ && !IsFloatDepth(key) ? Format::kD24UnormS8Uint : Format::kD32FloatS8Uint;
}

void RenderTargets::Create(const Id& id, RenderTarget& target) {
  const auto& [key, kind] = id;
  const Scale scale = scales_.For(kind);
  const gpu::TextureDesc desc{
      .name = fmt::format("Kestrane {} {}x{} base {}{}", key.is_depth ? "depth" : "color",
                          key.width, key.height, key.base, KindSuffix(kind)),
      .format = HostFormat(key),
      .width = scale.HostWidth(key.width),
      .height = scale.HostHeight(key.height),
      .usage = gpu::Usage::kSampled |
               (key.is_depth ? gpu::Usage::kDepthTarget : gpu::Usage::kColorTarget)};
  if (desc.format == Format::kUnknown) {
    QOR_LOG_WARN("[kestrane] render target format {} not supported", key.format);
    return;
  }
  const gpu::Ref<gpu::Texture> texture = device_->CreateTexture(desc);
  if (!texture) {
    QOR_LOG_ERROR("[kestrane] could not create the render target {}", desc.name);
    return;
  }
  // The entry is filled only after everything has succeeded, so the early returns above leave its
  // texture null, which is what the lookups test. Fields not named here get their defaults; a
  // sequence of 0 means not yet written.
  target = {.texture = texture,
            .target_view = texture->TargetView(),
            .shader_view = texture->SampledView(),
            .stencil_view = key.is_depth ? texture->StencilView() : nullptr,
            .host_width = desc.width,
            .host_height = desc.height,
            .guest_width = key.width,
            .guest_height = key.height,
            .host_format = desc.format,
            .is_depth = key.is_depth,
            .float_depth = IsFloatDepth(key),
            .kind = kind,
            .scale = scale};
  QOR_LOG_INFO(
      "[kestrane] new render target: {} (pitch {}, {}x MSAA in the guest, guest format {}; {}x{} "
      "on the host)",
      desc.name, key.pitch, 1u << static_cast<uint32_t>(key.msaa_samples), key.format, desc.width,
      desc.height);
}

RenderTarget* RenderTargets::Find(const GuestSurface& surface, TargetKind kind) {
  if (surface.address == 0) return nullptr;
  const auto found = targets_.find({KeyFor(surface), kind});
  return found != targets_.end() && found->second.texture ? &found->second : nullptr;
}

// The entries that agree with `key` in all but their size.
auto RenderTargets::OfAnySize(Key key) {
  // Size zero sorts before real sizes, and the format is the last field ahead of the size. The
  // entries from {format 6, 0, 0} up to but not including {format 7, 0, 0} are therefore those of
  // format 6 in every size and kind.
  key.width = key.height = 0;
  const auto first = targets_.lower_bound({key});
  ++key.format;
  return std::ranges::subrange(first, targets_.lower_bound({key})) | std::views::values;
}

RenderTargets::ResolveSource RenderTargets::FindResolveSource(const GuestSurface& surface) {
  Key key = KeyFor(surface);
  if (surface.address == 0 || key.msaa_samples == MsaaSamples::k1X) return {};
  ResolveSource source{.samples_x = key.msaa_samples == MsaaSamples::k2X ? 1u : 2u, .samples_y = 2};
  // At 4x a surface of pitch 640 is sought as a single-sampled one of pitch 1280. At 2x the pitch
  // stays 640, because a pixel's two samples lie one above the other. The height needs no change,
  // since the search ignores it.
  key.pitch *= source.samples_x;
  key.msaa_samples = MsaaSamples::k1X;
  for (RenderTarget& target : OfAnySize(key)) {
    if (!target.texture || target.kind == TargetKind::kShadow) continue;
    if (!source.target || target.sequence > source.target->sequence) source.target = &target;
  }
  // A resolve reads the target, so this counts as a use and puts off its freeing; FindColorAt
  // leaves the stamp alone.
  if (source.target) source.target->last_used_frame = frame_;
  return source;
}

RenderTarget* RenderTargets::FindColorAt(const GuestSurface& depth_surface, TargetKind kind,
                                         uint64_t after_sequence) {
  Key key = KeyFor(depth_surface);
  if (depth_surface.address == 0 || !key.is_depth || key.msaa_samples != MsaaSamples::k1X)
    return nullptr;
  // Base and pitch stay as they are: a k_8_8_8_8 pixel takes 32 bits, as a depth pixel does, so
  // equal values cover the same EDRAM.
  key.is_depth = false;
  key.format = static_cast<uint32_t>(ColorTargetFormat::k_8_8_8_8);
  RenderTarget* newest = nullptr;
  for (RenderTarget& target : OfAnySize(key)) {
    if (!target.texture || target.kind != kind) continue;
    // The first candidate has to beat after_sequence and later ones the best so far, so a result
    // is always newer than after_sequence.
    if (target.sequence > (newest ? newest->sequence : after_sequence)) newest = &target;
  }
  return newest;
}

FreedTextures RenderTargets::FreeUnused(uint64_t frames) {
  if (++frame_ % kSweepInterval != 0) return {};
  FreedTextures freed;
  std::erase_if(targets_, [&](const auto& entry) {
    const RenderTarget& target = entry.second;
    // Entries without a texture stay, or their failure would be tried and logged again. With
    // `frames` at 60, a target last used in frame 100 is kept through frame 160 and goes at the
    // first sweep after it.
    if (!target.texture || frame_ - target.last_used_frame <= frames) return false;
    ++freed.count;
    freed.bytes += TextureBytes(target.texture->desc());
    return true;
  });
  // The recent lookups hold plain pointers into the map, and some may point to entries just
  // erased.
  if (freed.count != 0) recent_ = {};
  return freed;
}

uint64_t RenderTargets::TotalBytes() const {
  uint64_t bytes = 0;
  for (const auto& [id, target] : targets_) {
    if (target.texture) bytes += TextureBytes(target.texture->desc());
  }
  return bytes;
}

}  // namespace kestrane
