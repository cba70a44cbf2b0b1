// The host pipeline of every key that was asked for, kept for the rest of the run, and the binding
// sets that they are drawn with.
//
// Pipelines compile on the device's threads, and no call waits for them: poll Ready. A failure is
// logged once and never retried. All calls come from one thread. Frames are the device's
// frames_executed().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/pipelines/binding_sets.h"
#include "kestrane/src/pipelines/key_table.h"
#include "kestrane/src/pipelines/resource_names.h"
#include "kestrane/src/pipelines/timing.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"

namespace kestrane {

class PipelineCache {
 public:
  // What every pipeline binds. Not owned; a null one is left unbound.
  struct ConstantBuffers {
    gpu::Buffer* shared_memory = nullptr;  // All of guest memory.
    gpu::Buffer* system_constants = nullptr;
    gpu::Buffer* bool_loop_constants = nullptr;
    gpu::Buffer* fetch_constants = nullptr;
    gpu::Buffer* motion_constants = nullptr;  // Of motion pipelines.
  };

  enum class Kind : uint8_t { kDraw, kMotion };

  // A pipeline with a specialized pixel shader. It takes the generic pipeline's bindings.
  struct Variant {
    gpu::Ref<gpu::Pipeline> pipeline;
    bool ready = false;
    bool failed = false;
  };

  // The draw path's choice among a pipeline's variants; the cache only keeps it.
  struct Specialization {
    enum class State : int8_t { kNever = -1, kNotAsked = 0, kListed = 1 };

    State state = State::kNotAsked;
    const std::vector<uint32_t>* list = nullptr;  // ShaderCache::SpecializationList.
    std::vector<uint32_t> masks;                  // One for each dword of the list.
    std::unordered_map<uint64_t, Variant> variants;
    std::vector<uint32_t> last_values;
    uint64_t last_variant_key = 0;
    Variant* last_variant = nullptr;
  };

  struct Stage {
    const qor::graphics::SpirvShader* shader = nullptr;  // The pixel stage may have none.
    gpu::Ref<gpu::Buffer> float_constants;               // Dynamic; fill it before each draw.

    // From Ready, one for each of the shader's binding words. A slot may be gpu::kNoSlot.
    std::vector<gpu::Slot> texture_indices;
    std::vector<gpu::Slot> sampler_indices;
    // What the draw path last put in those slots of the pipeline's own binding.
    std::vector<gpu::TextureView*> bound_textures;
    std::vector<gpu::Sampler*> bound_samplers;
  };

  struct Pipeline {
    gpu::Ref<gpu::Pipeline> pipeline;
    Kind kind = Kind::kDraw;
    bool ready = false;
    bool failed = false;
    bool uses_signature = false;
    // Draw it with BindingSet(); else set the textures and samplers on `binding`.
    bool binding_cache = false;
    std::array<Stage, kStageCount> stages;
    gpu::Ref<gpu::Buffer> previous_float_constants;  // Of a motion pipeline's vertex stage.
    // The texture fetch slots whose words the shaders read, as texture or vertex fetch constants.
    uint32_t fetch_slot_mask = 0;

    // From Ready: the buffers of every binding of this pipeline, and one binding that has them.
    std::vector<std::pair<gpu::Slot, gpu::Buffer*>> buffers;
    gpu::Ref<gpu::BindingSet> binding;
    BindingSets binding_sets;

    // Written by the draw path.
    uint64_t last_drawn_frame = 0;
    bool holds_textures = false;  // It has set a texture on `binding`.
    Specialization specialization;
  };

  struct Released {
    uint32_t pipelines = 0;  // Whose own binding let go of its textures.
    uint32_t binding_sets = 0;
    uint32_t textures = 0;  // That nothing else held.
    uint64_t bytes = 0;     // Of those textures.
  };

  // Comes first, once.
  void Initialize(gpu::Device& device, const ConstantBuffers& buffers, bool link_from_parts);
  // The driver's cache, for the pipelines made from now on.
  void set_pipeline_state_cache(gpu::Ref<gpu::PipelineCache> cache) {
    pipeline_state_cache_ = std::move(cache);
  }

  // Null when the pipeline cannot be created. The key holds the host shaders of the two guest
  // shaders; `created` tells whether this call made the pipeline.
  Pipeline* Get(const PipelineKey& key, const qor::graphics::SpirvShader& vertex_shader,
                const qor::graphics::SpirvShader* pixel_shader, bool* created = nullptr,
                Kind kind = Kind::kDraw);
  // False while it compiles, and for good once `failed` is set.
  bool Ready(Pipeline& pipeline) { return pipeline.ready || BecomeReady(pipeline); }

  // The key's pipeline with another pixel shader. Null unless both can use the shared layout.
  gpu::Ref<gpu::Pipeline> MakeSpecializedPipeline(const PipelineKey& key,
                                                  gpu::Shader& pixel_shader);
  bool VariantReady(Variant& variant);

  // The binding of a ready pipeline with these texture views and samplers, written when it is first
  // asked for. They are in the order of the slots: the vertex stage's textures, its samplers, then
  // the same for the pixel stage. Null ones are left unset. Null when no set can be made.
  gpu::BindingSet* BindingSet(Pipeline& pipeline, std::span<gpu::Object* const> views,
                              uint64_t frame, bool* created = nullptr);

  // These two let go of what was last used `frames` or more frames ago, which must be longer than
  // any draw waits in the record queue. The first returns the number of sets dropped; the second
  // also takes the textures off the pipelines' own bindings.
  uint32_t DropBindingSets(uint64_t frame, uint64_t frames);
  Released ReleaseTextures(uint64_t frame, uint64_t frames);

  size_t pipeline_count() const { return pipelines_.size(); }  // Keys that failed too.
  uint32_t binding_set_count() const { return binding_set_count_; }
  uint32_t signature_pipelines() const { return signature_pipelines_; }
  // Counted only while there is a shared layout.
  uint32_t own_layout_pipelines() const { return own_layout_pipelines_; }
  uint32_t specialized_pipelines() const { return specialized_pipelines_; }
  // Both since the last call.
  Timing TakeCreationStats() { return std::exchange(creation_stats_, {}); }
  uint32_t TakeBindingWrites() { return std::exchange(binding_writes_, 0); }

 private:
  // Its `options.layout` is set when the pipeline uses the shared layout.
  gpu::GraphicsPipelineDesc DescribePipeline(const PipelineKey& key, Kind kind,
                                             std::string name) const;
  std::unique_ptr<Pipeline> Create(const PipelineKey& key,
                                   const qor::graphics::SpirvShader& vertex_shader,
                                   const qor::graphics::SpirvShader* pixel_shader, Kind kind);
  bool CreateFloatConstants(Pipeline& pipeline) const;
  void CountLayout(const Pipeline& pipeline);
  bool BecomeReady(Pipeline& pipeline);
  bool PrepareBindings(Pipeline& pipeline) const;
  void FindBufferSlots(Pipeline& pipeline) const;

  gpu::Device* device_ = nullptr;
  ConstantBuffers buffers_;
  gpu::Ref<gpu::PipelineCache> pipeline_state_cache_;
  gpu::Ref<gpu::BindingLayout> signature_;  // The shared layout, if there is one.
  bool binding_cache_ = false;
  bool link_from_parts_ = false;
  // Null where the creation failed.
  KeyTable<std::unique_ptr<Pipeline>> pipelines_;

  uint32_t binding_set_count_ = 0;
  uint32_t binding_writes_ = 0;
  uint32_t signature_pipelines_ = 0;
  uint32_t own_layout_pipelines_ = 0;
  uint32_t specialized_pipelines_ = 0;
  bool variant_failure_logged_ = false;
  Timing creation_stats_;
};

}  // namespace kestrane
