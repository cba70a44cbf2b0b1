#include "kestrane/src/renderer/draw/pipeline_binder.h"

#include "kestrane/src/renderer/draw/device_operations.h"
#include "kestrane/src/renderer/draw/set_bits.h"
#include "qorlith-sdk/src/graphics/cached_options.h"

namespace kestrane {

PipelineBinder::Result PipelineBinder::Bind(PipelineCache::Pipeline& pipeline, uint32_t fetch_mask,
                                            float lod_bias) {
  DrawBindings& bindings = parts_.bindings;
  bindings.Refresh();
  const Request request{&pipeline, bindings.generation(), fetch_mask, lod_bias,
                        qor::graphics::AnisotropicOverrideFlag()};
  if (CanReuse(request)) {
    bindings.ReplayRecord();
    return {reusable_set_, true};
  }

  reusable_set_ = nullptr;
  bindings.BeginRecord();
  gpu::BindingSet* set = pipeline.binding.get();
  bool changed = false;
  if (pipeline.binding_cache) {
    set = FindCachedSet(request);
    if (!set) return {};
    KeepForReuse(request, set);
  } else {
    changed = UpdateOwnSet(request);
  }
  if (std::exchange(last_set_, set) != set || changed) ++parts_.statistics.committed_draws;
  return {set};
}

bool PipelineBinder::CanReuse(const Request& request) const {
  if (!reusable_set_ || request != reusable_request_) return false;
  bool same = true;
  ForEachSetBit(request.fetch_mask, [&](uint32_t slot) {
    same = same && parts_.registers.TextureFetch(slot) == reusable_fetches_[slot];
  });
  return same;
}

void PipelineBinder::KeepForReuse(const Request& request, gpu::BindingSet* set) {
  reusable_set_ = set;
  reusable_request_ = request;
  ForEachSetBit(request.fetch_mask, [&](uint32_t slot) {
    reusable_fetches_[slot] = parts_.registers.TextureFetch(slot);
  });
}

gpu::BindingSet* PipelineBinder::FindCachedSet(const Request& request) {
  views_.clear();
  for (const PipelineCache::Stage& stage : request.pipeline->stages) {
    for (size_t i = 0; i < stage.texture_slots.size(); ++i) views_.push_back(TextureOf(stage, i));
    for (size_t i = 0; i < stage.sampler_slots.size(); ++i) {
      views_.push_back(SamplerOf(stage, i, request));
    }
  }
  bool created = false;
  gpu::BindingSet* set = parts_.pipeline_cache.BindingSet(
      *request.pipeline, views_, parts_.device.frames_executed(), &created);
  if (created) ++parts_.statistics.binding_sets_created;
  return set;
}

bool PipelineBinder::UpdateOwnSet(const Request& request) {
  PipelineCache::Pipeline& pipeline = *request.pipeline;
  uint32_t writes = 0;
  const auto update = [&](gpu::Slot slot, auto*& bound, auto* wanted) {
    if (std::exchange(bound, wanted) == wanted) return;
    SetVariable(parts_.device.record_queue(), *pipeline.binding, slot, wanted);
    ++writes;
  };
  for (PipelineCache::Stage& stage : pipeline.stages) {
    for (size_t i = 0; i < stage.texture_slots.size(); ++i) {
      update(stage.texture_slots[i], stage.bound_textures[i], TextureOf(stage, i));
      pipeline.holds_textures = true;
    }
    for (size_t i = 0; i < stage.sampler_slots.size(); ++i) {
      update(stage.sampler_slots[i], stage.bound_samplers[i], SamplerOf(stage, i, request));
    }
  }
  parts_.statistics.variables_set += writes;
  return writes != 0;
}

gpu::TextureView* PipelineBinder::TextureOf(const PipelineCache::Stage& stage, size_t index) {
  if (stage.texture_slots[index] == gpu::kNoSlot) return nullptr;
  return parts_.bindings.TextureView(
      DrawBindings::TextureBinding::Unpack(stage.shader->texture_binding_words()[index]));
}

gpu::Sampler* PipelineBinder::SamplerOf(const PipelineCache::Stage& stage, size_t index,
                                        const Request& request) {
  if (stage.sampler_slots[index] == gpu::kNoSlot) return nullptr;
  return parts_.bindings.Sampler(stage.shader->sampler_binding_words()[index], request.lod_bias,
                                 request.anisotropic_override);
}

}  // namespace kestrane
