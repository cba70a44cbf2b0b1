// The part of PipelineCache that binds buffers, textures and samplers, and lets go of them.

#include <algorithm>

#include "kestrane/src/pipelines/pipeline_cache.h"
#include "kestrane/src/spirv/motion_vertex.h"

namespace kestrane {
namespace {

using Pipeline = PipelineCache::Pipeline;
using Stage = PipelineCache::Stage;

// `Binding` is the translator's record of a texture or of a sampler.
template <typename Binding>
std::vector<gpu::Slot> FindSlots(const Pipeline& pipeline, size_t stage,
                                 std::span<const uint32_t> binding_words) {
  constexpr bool kIsTexture = std::same_as<Binding, qor::graphics::SpirvTextureBinding>;
  std::vector<gpu::Slot> slots;
  for (uint32_t i = 0; i < binding_words.size(); ++i) {
    // On the shared signature, binding i is found by its stage, kind and position; with a layout
    // of its own, by the variable name unpacked from the word. `uses_signature` must therefore
    // tell which layout the pipeline really has.
    const std::string name = pipeline.uses_signature
                                 ? PlaceName(stage, kIsTexture, i)
                                 : Binding::Unpack(binding_words[i]).VariableName();
    // kNoSlot is kept as well, so that slot i still belongs to binding i; SetViews and Note skip
    // it.
    slots.push_back(pipeline.pipeline->layout().Find(kStagePlaces[stage].stage, name));
  }
  return slots;
}

void FindTextureSlots(Pipeline& pipeline, size_t index) {
  Stage& stage = pipeline.stages[index];
  if (!stage.shader) return;
  stage.texture_indices = FindSlots<qor::graphics::SpirvTextureBinding>(
      pipeline, index, stage.shader->texture_binding_words());
  stage.sampler_indices = FindSlots<qor::graphics::SpirvSamplerBinding>(
      pipeline, index, stage.shader->sampler_binding_words());
  stage.bound_textures.resize(stage.texture_indices.size());
  stage.bound_samplers.resize(stage.sampler_indices.size());
}

gpu::Ref<gpu::BindingSet> CreateSetWithBuffers(const Pipeline& pipeline) {
  gpu::Ref<gpu::BindingSet> set = pipeline.pipeline->layout().CreateSet();
  if (!set) return nullptr;
  for (const auto& [slot, buffer] : pipeline.buffers) set->Set(slot, buffer);
  return set;
}

// Takes an object for each slot from the front of `views`, and returns how many were set.
template <typename View>
uint32_t SetViews(gpu::BindingSet& set, std::span<const gpu::Slot> slots,
                  BindingSets::Views& views) {
  // The front part is used up even where a view is null or has no slot, so the next call starts at
  // its own group. With three texture slots and two sampler slots, the first call takes views 0 to
  // 2 and the second 3 and 4. If there are too few views, the slots left over stay unset.
  const size_t count = std::min(slots.size(), views.size());
  uint32_t writes = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!views[i] || slots[i] == gpu::kNoSlot) continue;
    set.Set(slots[i], static_cast<View*>(views[i]));
    ++writes;
  }
  views = views.subspan(count);
  return writes;
}

// Holds the textures that are being let go, to see in the end which of them nothing else holds.
class ReleasedTextures {
 public:
  // Takes one reference per texture, however many sets hold it, because try_emplace does nothing
  // for a known address. Call it while the set still has its textures.
  void Note(const Pipeline& pipeline, const gpu::BindingSet& set) {
    for (const Stage& stage : pipeline.stages) {
      for (const gpu::Slot slot : stage.texture_indices) {
        const gpu::TextureView* view = slot == gpu::kNoSlot ? nullptr : set.GetTexture(slot);
        if (view) textures_.try_emplace(&view->texture(), &view->texture());
      }
    }
  }

  void CountFreed(PipelineCache::Released& released) const {
    for (const auto& [address, texture] : textures_) {
      // One reference is the map's own, so a count of 1 means that nothing else holds the texture.
      // Sets and bindings must have let go before, or their references would still count.
      if (texture->ref_count() > 1) continue;
      ++released.textures;
      released.bytes += gpu::TextureBytes(texture->desc());
    }
  }

 private:
  std::unordered_map<const gpu::Texture*, gpu::Ref<gpu::Texture>> textures_;
};

// The remembered views are cleared together with the slots; otherwise a texture that comes back
// could look bound while its slot is empty. Samplers stay bound.
void UnbindTextures(Pipeline& pipeline) {
  for (Stage& stage : pipeline.stages) {
    std::ranges::fill(stage.bound_textures, nullptr);
    for (const gpu::Slot slot : stage.texture_indices) pipeline.binding->Clear(slot);
  }
  pipeline.holds_textures = false;
}

}  // namespace

// The order matters: CreateSetWithBuffers sets the buffers that FindBufferSlots has gathered. That
// list is appended to, so a second run for the same pipeline would enter them twice.
bool PipelineCache::PrepareBindings(Pipeline& pipeline) const {
  FindBufferSlots(pipeline);
  for (size_t stage = 0; stage < kStageCount; ++stage) FindTextureSlots(pipeline, stage);
  pipeline.binding = CreateSetWithBuffers(pipeline);
  return static_cast<bool>(pipeline.binding);
}

void PipelineCache::FindBufferSlots(Pipeline& pipeline) const {
  const auto add = [&](size_t stage, std::string_view name, gpu::Buffer* buffer) {
    const gpu::Slot slot = pipeline.pipeline->layout().Find(kStagePlaces[stage].stage, name);
    // A buffer whose name the layout does not have is left out.
    if (buffer && slot != gpu::kNoSlot) pipeline.buffers.emplace_back(slot, buffer);
  };
  for (size_t stage = 0; stage < kStageCount; ++stage) {
    if (!pipeline.stages[stage].shader) continue;
    add(stage, kSharedMemoryName, buffers_.shared_memory);
    add(stage, kSystemConstantsName, buffers_.system_constants);
    add(stage, kFloatConstantsName, pipeline.stages[stage].float_constants.get());
    add(stage, kBoolLoopConstantsName, buffers_.bool_loop_constants);
    add(stage, kFetchConstantsName, buffers_.fetch_constants);
  }
  if (pipeline.kind == Kind::kMotion) {
    add(kVertexStage, kPreviousFloatConstantsName, pipeline.previous_float_constants.get());
    add(kPixelStage, kMotionConstantsName, buffers_.motion_constants);
  }
}

// Finds a set by its views or makes one. The views must come stage by stage, a stage's textures
// before its samplers, because they are assigned by position. Null means that no set could be
// created, and then nothing is kept or counted.
gpu::BindingSet* PipelineCache::BindingSet(Pipeline& pipeline, std::span<gpu::Object* const> views,
                                           uint64_t frame, bool* created) {
  if (created) *created = false;
  if (gpu::BindingSet* known = pipeline.binding_sets.Find(views, frame)) return known;

  const gpu::Ref<gpu::BindingSet> set = CreateSetWithBuffers(pipeline);
  if (!set) return nullptr;
  BindingSets::Views rest = views;
  for (const Stage& stage : pipeline.stages) {
    binding_writes_ += SetViews<gpu::TextureView>(*set, stage.texture_indices, rest);
    binding_writes_ += SetViews<gpu::Sampler>(*set, stage.sampler_indices, rest);
  }
  pipeline.binding_sets.Add(views, set, frame);
  ++binding_set_count_;
  if (created) *created = true;
  return set.get();
}

uint32_t PipelineCache::DropBindingSets(uint64_t frame, uint64_t frames) {
  uint32_t dropped = 0;
  for (const auto& [key, pipeline] : pipelines_) {
    if (pipeline) dropped += pipeline->binding_sets.TakeStale(frame, frames).size();
  }
  binding_set_count_ -= dropped;
  return dropped;
}

// Lets go of textures in two places: stale binding sets and the pipelines' own bindings. They are
// counted at the very end, because pipelines may share a texture, which is free once the last of
// them has dropped it.
PipelineCache::Released PipelineCache::ReleaseTextures(uint64_t frame, uint64_t frames) {
  Released released;
  ReleasedTextures textures;
  for (const auto& [key, pipeline] : pipelines_) {
    if (!pipeline) continue;
    for (const gpu::Ref<gpu::BindingSet>& set : pipeline->binding_sets.TakeStale(frame, frames)) {
      textures.Note(*pipeline, *set);
      ++released.binding_sets;
    }
    // Added rather than subtracted, so that nothing wraps when `last_drawn_frame` is ahead of
    // `frame`. With `frames` at 60, a pipeline last drawn in frame 100 lets go from frame 160 on.
    if (pipeline->holds_textures && frame >= pipeline->last_drawn_frame + frames) {
      textures.Note(*pipeline, *pipeline->binding);
      UnbindTextures(*pipeline);
      ++released.pipelines;
    }
  }
  binding_set_count_ -= released.binding_sets;
  textures.CountFreed(released);
  return released;
}

}  // namespace kestrane
