/*
 * Picks, for each draw, the variant of a pipeline that matches the current values of its listed
 * constants. The first request fetches the list, Select hashes the masked values to find or add a
 * variant, and Advance asks for its shader and then its pipeline, one attempt a draw. The choice
 * lives in the pipeline's own Specialization, whose last values and key Select must have set
 * before Advance uses them.
 */
#include "kestrane/src/renderer/draw/specialized_pipeline.h"

#include <xxhash.h>

#include <cstring>
#include <utility>

namespace kestrane {
namespace {

using Specialization = PipelineCache::Specialization;
using Variant = PipelineCache::Variant;

constexpr size_t kMaxVariants = 16;

// Learns, once, which constants the pixel shader can be specialized to.
void AskForList(ShaderCache& shaders, const SpecializationRequest& request) {
  Specialization& choice = request.pipeline.specialization;
  choice.list = shaders.SpecializationList(request.pixel_shader, request.pixel_modification);
  // The state stays kNotAsked, so the next draw asks again.
  if (!choice.list) return;
  choice.state =
      choice.list->empty() ? Specialization::State::kNever : Specialization::State::kListed;
  choice.last_values.resize(choice.list->size());
  // What other draws left in the fields of other textures must not make new variants.
  for (const uint32_t dword : *choice.list) {
    choice.masks.push_back(RelevantBits(dword, request.pixel_shader.used_texture_mask()));
  }
}

uint32_t DwordOf(const XeSystemConstants& constants, uint32_t index) {
  uint32_t dword;
  std::memcpy(&dword, reinterpret_cast<const std::byte*>(&constants) + index * sizeof dword,
              sizeof dword);
  return dword;
}

// Makes the variant of these constants the last one. Null when it is new and there is no room.
Variant* Select(Specialization& choice, const SpecializationRequest& request) {
  // The last variant is null after a new one was turned away for lack of room; the values are then
  // gone through again even if they are the same.
  if (choice.last_variant && request.same_constants) return choice.last_variant;
  const XeSystemConstants& constants = request.constants;
  bool changed = false;
  for (size_t i = 0; i < choice.masks.size(); ++i) {
    const uint32_t value = DwordOf(constants, (*choice.list)[i]) & choice.masks[i];
    // The exchange runs for each value, even once a change is known, because all of last_values
    // goes into the hash and on to the shader cache.
    changed |= std::exchange(choice.last_values[i], value) != value;
  }
  if (choice.last_variant && !changed) return choice.last_variant;

  const std::span values(choice.last_values);
  const uint64_t key = choice.last_variant_key = XXH3_64bits(values.data(), values.size_bytes());
  // When sixteen variants exist, those already in the map are still found and just a new key is
  // refused.
  const bool full = choice.variants.size() >= kMaxVariants && !choice.variants.contains(key);
  return choice.last_variant = full ? nullptr : &choice.variants[key];
}

// Takes the last variant a step towards having a pipeline.
void Advance(DrawParts& parts, const SpecializationRequest& request) {
  const Specialization& choice = request.pipeline.specialization;
  Variant& variant = *choice.last_variant;
  const HostShaderAnswer answer =
      parts.shader_cache.SpecializedShader(request.pixel_shader, request.pixel_modification,
                                           choice.last_variant_key, choice.last_values);
  // Neither failed nor with a pipeline, the variant comes back here at the next draw that selects
  // it.
  if (answer.pending) return;
  if (answer.shader) {
    variant.pipeline = parts.pipeline_cache.MakeSpecializedPipeline(request.key, *answer.shader);
  }
  // Reached with no shader or no pipeline, this is final: SpecializedPipeline returns before
  // Advance from then on.
  variant.failed = !variant.pipeline;
  if (variant.pipeline) parts.pipeline_cache_file.NoteNewVariant();
}

}  // namespace

gpu::Pipeline* SpecializedPipeline(DrawParts& parts, const SpecializationRequest& request) {
  Specialization& choice = request.pipeline.specialization;
  if (choice.state == Specialization::State::kNotAsked) AskForList(parts.shader_cache, request);
  if (choice.state != Specialization::State::kListed) return nullptr;

  ++parts.statistics.specialized_lookups;
  Variant* variant = Select(choice, request);
  if (!variant || variant->failed) return nullptr;
  if (!variant->pipeline) Advance(parts, request);
  if (!variant->pipeline || !parts.pipeline_cache.VariantReady(*variant)) return nullptr;
  ++parts.statistics.specialized_draws;
  return variant->pipeline.get();
}

}  // namespace kestrane
