// A sampler, from Device::CreateSampler.
#pragma once

#include <cstdint>

#include "kestrane/src/gpu/object.h"

namespace kestrane::gpu {

enum class Filter : uint8_t { kPoint, kLinear };
enum class AddressMode : uint8_t { kWrap, kMirror, kClamp, kBorder };
enum class BorderColor : uint8_t { kTransparentBlack, kOpaqueWhite };

struct SamplerDesc {
  Filter min_filter = Filter::kLinear;
  Filter mag_filter = Filter::kLinear;
  Filter mip_filter = Filter::kLinear;
  AddressMode address_u = AddressMode::kClamp;
  AddressMode address_v = AddressMode::kClamp;
  AddressMode address_w = AddressMode::kClamp;
  // Matters only along an axis whose address mode is kBorder, which none of the defaults is.
  BorderColor border = BorderColor::kTransparentBlack;
  uint32_t max_anisotropy = 1;  // Above 1: anisotropic filtering, as far as the device goes.
  float lod_bias = 0;
  float min_lod = 0;
  // Far beyond the last level of a real mip chain (a side of 16384 texels gives 15 levels), so the
  // default leaves the whole chain open to sampling.
  float max_lod = 1000;
};

inline constexpr SamplerDesc kLinearClamp{};
// A layout also falls back on this for a combined texture and sampler slot without a fixed
// sampler.
inline constexpr SamplerDesc kPointClamp{
    .min_filter = Filter::kPoint, .mag_filter = Filter::kPoint, .mip_filter = Filter::kPoint};

class Sampler : public Object {
 public:
  const SamplerDesc& desc() const { return desc_; }

 protected:
  explicit Sampler(const SamplerDesc& desc) : desc_(desc) {}

 private:
  const SamplerDesc desc_;
};

}  // namespace kestrane::gpu
