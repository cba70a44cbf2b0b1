// Gives a draw the binding set with its textures and samplers: the last draw's while nothing that
// matters changed, else one of its pipeline's cached sets, or, without the binding cache, the
// pipeline's own set with what differs written into it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kestrane/src/renderer/draw/draw_parts.h"

namespace kestrane {

class PipelineBinder {
 public:
  struct Result {
    gpu::BindingSet* set = nullptr;  // Null when none can be made.
    bool reused = false;             // The textures are those of the last draw.
  };

  explicit PipelineBinder(DrawParts& parts) : parts_(parts) {}

  // The pipeline is ready, and the textures of `fetch_mask`, which are its shaders', are requested.
  Result Bind(PipelineCache::Pipeline& pipeline, uint32_t fetch_mask, float lod_bias);

 private:
  // With the fetch constants, this is all that a binding follows from.
  struct Request {
    PipelineCache::Pipeline* pipeline = nullptr;
    uint64_t generation = 0;
    uint32_t fetch_mask = 0;
    float lod_bias = 0;
    int32_t anisotropic_override = 0;

    bool operator==(const Request&) const = default;
  };

  bool CanReuse(const Request& request) const;
  void KeepForReuse(const Request& request, gpu::BindingSet* set);
  gpu::BindingSet* FindCachedSet(const Request& request);
  // True when it changed anything.
  bool UpdateOwnSet(const Request& request);
  gpu::TextureView* TextureOf(const PipelineCache::Stage& stage, size_t index);
  gpu::Sampler* SamplerOf(const PipelineCache::Stage& stage, size_t index, const Request& request);

  DrawParts& parts_;
  std::vector<gpu::Object*> views_;  // Scratch.
  const gpu::BindingSet* last_set_ = nullptr;

  // A set outlives the generation in which it was last used.
  gpu::BindingSet* reusable_set_ = nullptr;
  Request reusable_request_;
  std::array<DrawBindings::FetchConstant, qor::graphics::xenos::kTextureFetchConstantCount>
      reusable_fetches_{};
};

}  // namespace kestrane
