/*
 * Turns a guest fetch constant and a shader's packed sampler binding into a host sampler.
 * DescribeSampler settles the filters, then the anisotropy, then addressing and LOD limits; KeyOf
 * packs the result into 64 bits, and Samplers::Get finds or creates the sampler under that key. A
 * small table in front of the map compares whole requests, so that a repeated one skips the
 * description.
 */
#include "kestrane/src/renderer/draw/samplers.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"
#include "qorlith-sdk/src/graphics/texture_fetch.h"

namespace kestrane {
namespace {

namespace texture_util = qor::graphics::texture_util;
namespace xenos = qor::graphics::xenos;
using Filters = qor::graphics::SpirvSamplerBinding;
using xenos::AnisoFilter;
using xenos::TextureFilter;

constexpr float kLodBiasSteps = 256;  // In a level.
// Enough for the filter to tell magnification from minification, too little to reach another level.
constexpr float kBaseMapLodRange = 0.25f;

// The shader's own filters, and the fetch constant's where it has none.
Filters EffectiveFilters(const SamplerRequest& request) {
  Filters filters = Filters::Unpack(request.binding);
  // This comes before the shader's own filters are looked at, so they cannot bring blending back.
  if (request.packed_depth) {
    filters.mag_filter = filters.min_filter = filters.mip_filter = TextureFilter::kPoint;
    filters.aniso_filter = AnisoFilter::kDisabled;
    return filters;
  }
  const auto fill = []<typename Filter>(Filter& filter, Filter of_fetch_constant) {
    if (filter == Filter::kUseFetchConstant) filter = of_fetch_constant;
  };
  fill(filters.mag_filter, request.fetch.mag_filter);
  fill(filters.min_filter, request.fetch.min_filter);
  fill(filters.mip_filter, request.fetch.mip_filter);
  fill(filters.aniso_filter, request.fetch.aniso_filter);
  return filters;
}

// The player's anisotropy is for smooth, mipmapped textures only: others hold data or pixel art.
bool TakesOverride(const Filters& filters, const texture_util::SizeAndMips& mips) {
  return filters.mag_filter == TextureFilter::kLinear &&
         filters.min_filter == TextureFilter::kLinear && mips.lowest_level < mips.highest_level &&
         filters.mip_filter <= TextureFilter::kLinear;
}

// `anisotropy` is not kDisabled.
uint32_t MaxAnisotropy(AnisoFilter anisotropy, uint32_t device_max) {
  // Level 4 asks for 1 << 3 = 8; a device limit of 6 is rounded down to the power of two 4, which
  // wins. The inner max turns a limit of 0 into 1, so the result is at least 1.
  const auto level = static_cast<uint32_t>(std::min(anisotropy, AnisoFilter::kMax16To1));
  return std::min(1u << (level - 1), std::bit_floor(std::max(device_max, 1u)));
}

gpu::AddressMode HostAddressMode(xenos::ClampMode mode) {
  using enum gpu::AddressMode;
  // Indexed by the guest's value, so the order matters and the mode must be 0 to 7. The odd modes
  // all become kMirror.
  constexpr gpu::AddressMode kByClampMode[] = {kWrap,  kMirror, kClamp,  kMirror,
                                               kClamp, kMirror, kBorder, kMirror};
  return kByClampMode[static_cast<uint32_t>(mode)];
}

// Equal for equal descriptions from DescribeSampler, and only for those.
uint64_t KeyOf(const gpu::SamplerDesc& desc) {
  // The widths add up to 3 + 6 + 1 + 5 + 4 + 1 + 32 = 52 bits, so nothing is shifted out. Each
  // value must fit its width, or it would spill into the field before it: the 5 bits for
  // anisotropy are what 16 needs, and min_lod must stay below 16.
  uint64_t key = 0;
  const auto append = [&key](auto field, int bits) {
    key = key << bits | static_cast<uint64_t>(field);
  };
  for (const gpu::Filter filter : {desc.min_filter, desc.mag_filter, desc.mip_filter}) {
    append(filter, 1);
  }
  for (const gpu::AddressMode mode : {desc.address_u, desc.address_v, desc.address_w}) {
    append(mode, 2);
  }
  append(desc.border, 1);
  append(desc.max_anisotropy, 5);
  append(desc.min_lod, 4);
  // One bit is enough, as DescribeSampler either sets max_lod to min_lod + 0.25 or leaves the
  // default.
  append(desc.max_lod < desc.min_lod + 1, 1);
  // The bias has been through an integer in DescribeSampler, so there is no negative zero to give
  // equal biases different bits.
  append(std::bit_cast<uint32_t>(desc.lod_bias), 32);
  return key;
}

}  // namespace

gpu::SamplerDesc DescribeSampler(const SamplerRequest& request, uint32_t device_max_anisotropy) {
  const texture_util::SizeAndMips mips = texture_util::FetchSizeAndMips(request.fetch);
  Filters filters = EffectiveFilters(request);
  const auto wanted = static_cast<AnisoFilter>(request.anisotropic_override);
  // Tested on the effective filters, so packed depth, which is point filtered by now, keeps its
  // anisotropy disabled.
  if (wanted <= AnisoFilter::kMax16To1 && TakesOverride(filters, mips)) {
    filters.aniso_filter = wanted;
  }

  const bool anisotropic = filters.aniso_filter != AnisoFilter::kDisabled;
  // With anisotropy all three host filters become linear, even where the game asked for points.
  const auto host_filter = [anisotropic](TextureFilter filter) {
    return anisotropic || filter == TextureFilter::kLinear ? gpu::Filter::kLinear
                                                           : gpu::Filter::kPoint;
  };
  const texture_util::ClampModes clamp = texture_util::AddressModes(request.fetch);
  gpu::SamplerDesc desc{
      .min_filter = host_filter(filters.min_filter),
      .mag_filter = host_filter(filters.mag_filter),
      .mip_filter = host_filter(filters.mip_filter),
      .address_u = HostAddressMode(clamp.x),
      .address_v = HostAddressMode(clamp.y),
      .address_w = HostAddressMode(clamp.z),
      .lod_bias = static_cast<float>(std::lround(request.lod_bias * kLodBiasSteps)) / kLodBiasSteps,
      .min_lod = static_cast<float>(mips.lowest_level),
  };
  if (request.fetch.border_color == xenos::BorderColor::kWhite) {
    desc.border = gpu::BorderColor::kOpaqueWhite;
  }
  if (anisotropic) desc.max_anisotropy = MaxAnisotropy(filters.aniso_filter, device_max_anisotropy);
  if (filters.mip_filter == TextureFilter::kBaseMap) desc.max_lod = desc.min_lod + kBaseMapLodRange;
  return desc;
}

gpu::Sampler* Samplers::Get(const SamplerRequest& request) {
  constexpr uint32_t kGoldenRatio = 0x9E3779B1;
  // The product wraps at 32 bits and its top 7 bits are the slot, 0 to 127. Bindings 1 and 2 land
  // in slots 79 and 30.
  Slot& slot = slots_[request.binding * kGoldenRatio >> (32 - kSlotBits)];
  if (slot.sampler && slot.request == request) return slot.sampler;

  const gpu::SamplerDesc desc = DescribeSampler(request, device_.limits().max_anisotropy);
  const auto [entry, is_new] = samplers_.try_emplace(KeyOf(desc));
  // A sampler that could not be made stays in the map as null, so later requests with this
  // description get null without asking the device again.
  if (is_new) entry->second = device_.CreateSampler(desc);
  // The slot's plain pointer stays good because the map holds the reference and never drops an
  // entry.
  slot = {request, entry->second.get()};
  return slot.sampler;
}

}  // namespace kestrane
