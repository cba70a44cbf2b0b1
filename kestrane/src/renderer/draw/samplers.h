// The host samplers of the game's draws: one for each distinct description, kept for the run.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "kestrane/src/gpu/device.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace kestrane {

// All that a sampler follows from.
struct SamplerRequest {
  qor::graphics::xenos::TextureFetchConstant fetch;
  uint32_t binding = 0;       // A packed SpirvSamplerBinding.
  bool packed_depth = false;  // The texels are the bytes of depth words, which must not be mixed.
  float lod_bias = 0;
  int32_t anisotropic_override = -1;  // A xenos::AnisoFilter; any other number leaves the game's.

  bool operator==(const SamplerRequest&) const = default;
};

// The LOD bias is rounded to 1/256 of a level.
gpu::SamplerDesc DescribeSampler(const SamplerRequest& request, uint32_t device_max_anisotropy);

class Samplers {
 public:
  explicit Samplers(gpu::Device& device) : device_(device) {}

  // Null only when the device cannot make it.
  gpu::Sampler* Get(const SamplerRequest& request);

 private:
  static constexpr uint32_t kSlotBits = 7;

  struct Slot {
    SamplerRequest request;
    gpu::Sampler* sampler = nullptr;
  };

  gpu::Device& device_;
  std::array<Slot, 1 << kSlotBits> slots_{};  // The last request of each binding.
  std::unordered_map<uint64_t, gpu::Ref<gpu::Sampler>> samplers_;
};

}  // namespace kestrane
