/*
 * Answers, for each texture binding of a draw, which view is bound, how the shader reads it and
 * which sampler goes with it. A resolved texture at the fetch constant's address is preferred,
 * then the guest's own texture, then a one-texel placeholder. Views and readings are cached by
 * fetch constant and generation, so Refresh must run before a draw's questions for changes in the
 * two texture sources to be seen. Each view handed out is also counted twice, for the draw's
 * record, which can be replayed, and for the frame's statistics.
 */
#include "kestrane/src/renderer/draw/draw_bindings.h"

#include <algorithm>

#include "kestrane/src/renderer/draw/set_bits.h"
#include "qorlith-sdk/src/graphics/conversions.h"
#include "qorlith-sdk/src/graphics/texture_fetch.h"

namespace kestrane {
namespace {

namespace xenos = qor::graphics::xenos;
using FetchConstant = DrawBindings::FetchConstant;
using xenos::TextureDimension;
using xenos::TextureFormat;

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kTransparentBlack = 0;

// The texture is a single texel, with all six faces of a cube pointing at the same value. Null
// when the texture cannot be created, which makes Initialize fail.
gpu::Ref<gpu::TextureView> MakePlaceholder(gpu::Device& device, const char* name,
                                           gpu::TextureType type, uint32_t texel) {
  const uint32_t layers = type == gpu::TextureType::kCube ? xenos::kCubeFaceCount : 1;
  const std::vector<gpu::TextureData> contents(layers, {&texel});
  const gpu::Ref<gpu::Texture> texture = device.CreateTexture(
      {.name = name, .type = type, .format = gpu::Format::kRgba8Unorm, .depth_or_layers = layers},
      contents);
  return texture ? texture->SampledView() : nullptr;
}

// Indexes both `placeholders_` and the middle dimension of `views_`, so the order here must match
// the one in Initialize. Whatever is neither 3D nor cube shares index 0, the 2D array.
size_t ViewType(TextureDimension dimension) {
  return dimension == TextureDimension::k3D ? 1 : dimension == TextureDimension::kCube ? 2 : 0;
}

bool CouldBeResolved(const FetchConstant& fetch) {
  return fetch.type == xenos::FetchConstantType::kTexture && ResolvableFormat(fetch.format);
}

// The guest resolved a depth buffer and now fetches the same memory as four 8-bit components.
// Sampling the depth view would give one depth value instead of those bytes, so the packed copy is
// bound.
bool ReadsDepthAsBytes(const FetchConstant& fetch, const ResolvedTexture& resolved) {
  return fetch.format == TextureFormat::k_8_8_8_8 && !resolved.guest.cube &&
         (resolved.guest.format == TextureFormat::k_24_8 ||
          resolved.guest.format == TextureFormat::k_24_8_FLOAT);
}

// The console repeats a format's last component in those that it lacks.
uint32_t HostSwizzleOf(gpu::Format format) {
  using enum gpu::Format;
  using enum xenos::SwizzleSource;
  switch (format) {
    case kR8Unorm:
    case kR16Unorm:
    case kR16Float:
    case kR32Float:
      return xenos::MakeSwizzle(kSwizzleX, kSwizzleX, kSwizzleX, kSwizzleX);
    case kRg8Unorm:
    case kRg16Unorm:
    case kRg16Float:
    case kRg32Float:
      return xenos::MakeSwizzle(kSwizzleX, kSwizzleY, kSwizzleY, kSwizzleY);
    case kR11G11B10Float:
      return xenos::MakeSwizzle(kSwizzleX, kSwizzleY, kSwizzleZ, kSwizzleZ);
    default:
      return xenos::kSwizzleIdentity;
  }
}

// A sampler depends only on whether there is a base level and whether there are mips.
FetchConstant WithoutAddresses(FetchConstant fetch) {
  // Pages become 0 or 1: fetches at pages 0x1200 and 0x3400 that are otherwise equal then share
  // one sampler.
  fetch.base_page = fetch.base_page != 0;
  fetch.mip_page = fetch.mip_page != 0;
  return fetch;
}

bool IsScaled(const ResolvedTexture& resolved) {
  return !resolved.guest.cube && resolved.guest.kind != TargetKind::kNative;
}

}  // namespace

DrawBindings::DrawBindings(const qor::graphics::RegisterFile& registers, gpu::Device& device,
                           ResolvedTextures& resolved, GuestTextures& guest)
    : registers_(registers),
      device_(device),
      resolved_(resolved),
      guest_(guest),
      samplers_(device) {}

bool DrawBindings::Initialize() {
  using enum gpu::TextureType;
  placeholders_ = {MakePlaceholder(device_, "Kestrane placeholder 2D", k2DArray, kOpaqueWhite),
                   MakePlaceholder(device_, "Kestrane placeholder 3D", k3D, kOpaqueWhite),
                   MakePlaceholder(device_, "Kestrane placeholder cube", kCube, kOpaqueWhite)};
  packed_placeholder_ =
      MakePlaceholder(device_, "Kestrane placeholder packed", k2DArray, kTransparentBlack);
  return packed_placeholder_ &&
         std::ranges::all_of(placeholders_, [](const auto& view) { return view.get(); });
}

void DrawBindings::Refresh() {
  // Both sources are brought up to date before their generations are read; otherwise a change
  // applied here would be noticed only by the next Refresh.
  resolved_.ApplyInvalidations();
  const uint32_t changed_slots = guest_.TakeChangedSlots();
  const std::pair now(resolved_.generation(), guest_.binding_generation());
  const std::pair before = std::exchange(source_generations_, now);
  if (before == now) return;
  // A resolve may change the answer for any slot. A slot's new fetch constant is a new key of the
  // caches already.
  if (before.first != now.first) {
    // Moves all slots at once, so `changed_slots` needs no handling of its own.
    Invalidate();
    return;
  }
  if (changed_slots == 0) return;
  // With `generation_` and `stamp_` at 5 and slot 3 changed, slot 3 gets 6. SlotGeneration then
  // gives 6 for slot 3, and its cached answers miss, while slots with older stamps stay at 5 and
  // keep theirs.
  const uint64_t stamp = ++stamp_;
  ForEachSetBit(changed_slots, [&](uint32_t slot) { slot_generations_[slot] = stamp; });
}

gpu::TextureView* DrawBindings::TextureView(TextureBinding binding) {
  const FetchConstant fetch = registers_.TextureFetch(binding.fetch_constant);
  Cached<View>& cached =
      views_[binding.fetch_constant][ViewType(binding.dimension)][binding.is_signed];
  // Stamps start at 1 and an empty entry holds 0, so an entry never filled cannot match.
  const uint64_t generation = SlotGeneration(binding.fetch_constant);
  if (cached.generation != generation || cached.fetch != fetch) {
    cached = {fetch, generation, FindView(binding, fetch)};
  }

  const View& found = cached.answer;
  // Done on cache hits too: the record must hold what this draw read, whether or not the answer
  // was looked up anew.
  if (found.reads_guest) {
    resolved_.NoteGuestRead(fetch.BaseAddress());
    record_.guest_reads.push_back(fetch.BaseAddress());
  }
  if (found.packed_source != 0) packed_source_ = record_.packed_source = found.packed_source;
  ++record_.counts[found.source];
  ++frame_counts_[found.source];
  return found.view;
}

DrawBindings::View DrawBindings::FindView(TextureBinding binding, const FetchConstant& fetch) {
  bool reads_guest = false;
  if (binding.dimension != TextureDimension::k3D && CouldBeResolved(fetch)) {
    const bool cube = binding.dimension == TextureDimension::kCube;
    if (ResolvedTexture* resolved = resolved_.FindOfKind(fetch.BaseAddress(), cube)) {
      // Reached only when the cache misses, which is why a new generation is due every frame:
      // without it a texture in steady use would keep an old frame here.
      resolved->last_use_frame = resolved_.frame();
      if (ReadsDepthAsBytes(fetch, *resolved)) return PackedView(*resolved);
      if (resolved->shader_view) return {resolved->shader_view, kResolved};
    } else {
      // Only when no resolve is found. One that is found but has no shader view falls through to
      // the guest's texture without being noted as a guest read.
      reads_guest = true;
    }
  }

  bool other_dimension = false;
  if (gpu::TextureView* view = guest_.TextureForBinding(binding.fetch_constant, binding.dimension,
                                                        binding.is_signed, other_dimension)) {
    return {view, kGuest, reads_guest};
  }
  return {placeholders_[ViewType(binding.dimension)].get(),
          other_dimension ? kOtherDimension : kPlaceholder, reads_guest};
}

DrawBindings::View DrawBindings::PackedView(ResolvedTexture& depth) const {
  // Resolves make the copy only from now on.
  depth.read_as_packed = true;
  // The first request usually comes before a copy exists, so transparent black stands in. That
  // answer stays cached until the slot's generation moves.
  if (!depth.has_packed_copy) return {packed_placeholder_.get(), kPlaceholder};
  return {
      .view = depth.packed_shader_view, .source = kResolved, .packed_source = depth.guest.address};
}

gpu::Sampler* DrawBindings::Sampler(uint32_t binding, float lod_bias,
                                    int32_t anisotropic_override) {
  const uint32_t slot = qor::graphics::SpirvSamplerBinding::Unpack(binding).fetch_constant;
  // The reading is part of the key, so a slot that turns to packed depth gets a sampler of its
  // own.
  return samplers_.Get({.fetch = WithoutAddresses(registers_.TextureFetch(slot)),
                        .binding = binding,
                        .packed_depth = ReadingOf(slot).packed_depth,
                        .lod_bias = lod_bias,
                        .anisotropic_override = anisotropic_override});
}

// The reference points into the slot's cache entry; a later call for the same slot may overwrite
// what it refers to.
const DrawBindings::Reading& DrawBindings::ReadingOf(uint32_t slot) {
  const FetchConstant fetch = registers_.TextureFetch(slot);
  Cached<Reading>& cached = readings_[slot];
  const uint64_t generation = SlotGeneration(slot);
  if (cached.generation != generation || cached.fetch != fetch) {
    cached = {fetch, generation, FindReading(slot, fetch)};
  }
  return cached.answer;
}

DrawBindings::Reading DrawBindings::FindReading(uint32_t slot, const FetchConstant& fetch) {
  if (const ResolvedTexture* resolved = FindResolved(fetch)) {
    const bool packed =
        fetch.dimension == TextureDimension::k2D && ReadsDepthAsBytes(fetch, *resolved);
    // The packed copy already has four components, so the swizzle of the depth texture's host
    // format does not apply to it.
    const uint32_t host = packed ? xenos::kSwizzleIdentity : HostSwizzleOf(resolved->host_format);
    return {.swizzle = qor::graphics::ComposeSwizzles(fetch.swizzle, host),
            .signs = qor::graphics::texture_util::SwizzleSigns(fetch),
            .resolution_scaled = IsScaled(*resolved),
            .packed_depth = packed};
  }
  const GuestTextures::Binding& guest = guest_.binding(slot);
  // Without a valid guest texture the default reading stands, whose swizzle gives zeros.
  if (!guest.key.valid) return {};
  return {.swizzle = guest.host_swizzle, .signs = guest.swizzled_signs};
}

// Unlike FindView, this goes by the fetch constant's own dimension, not the shader binding's, and
// does not mark the texture as used.
ResolvedTexture* DrawBindings::FindResolved(const FetchConstant& fetch) {
  if (fetch.dimension == TextureDimension::k3D || !CouldBeResolved(fetch)) return nullptr;
  ResolvedTexture* resolved =
      resolved_.FindOfKind(fetch.BaseAddress(), fetch.dimension == TextureDimension::kCube);
  return resolved && resolved->shader_view ? resolved : nullptr;
}

const ResolvedTexture* DrawBindings::ResolvedFor(const FetchConstant& fetch) {
  const ResolvedTexture* resolved = FindResolved(fetch);
  return resolved && IsScaled(*resolved) ? resolved : nullptr;
}

void DrawBindings::BeginRecord() {
  // Only the draw's record restarts; `frame_counts_` runs on until TakeCounts.
  record_.counts = {};
  record_.guest_reads.clear();
  record_.packed_source = 0;
}

void DrawBindings::TakeCounts(DrawStatistics& statistics) {
  const Counts counts = std::exchange(frame_counts_, {});
  statistics.resolved_bindings = counts[kResolved];
  statistics.guest_bindings = counts[kGuest];
  statistics.placeholder_bindings = counts[kPlaceholder];
  statistics.other_dimension_bindings = counts[kOtherDimension];
}

}  // namespace kestrane
