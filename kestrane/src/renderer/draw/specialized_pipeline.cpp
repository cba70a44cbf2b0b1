#include "kestrane/src/renderer/draw/specialized_pipeline.h"

#include <xxhash.h>

#include <array>
#include <cstring>

namespace kestrane {
namespace {

using Specialization = PipelineCache::Specialization;
using Variant = PipelineCache::Variant;

constexpr size_t kMaxVariants = 16;

// Learns, once, which constants the pixel shader can be specialized to.
void AskForList(ShaderCache& shaders, const SpecializationRequest& request) {
  Specialization& choice = request.pipeline.specialization;
  choice.list = shaders.SpecializationList(request.pixel_shader, request.pixel_modification);
  if (!choice.list) return;
  choice.state =
      choice.list->empty() ? Specialization::State::kNever : Specialization::State::kListed;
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

// Null when the variant is new and there is no room for it.
Variant* FindOrAdd(Specialization& choice, uint64_t key) {
  if (choice.last_variant && choice.last_variant_key == key) return choice.last_variant;
  if (choice.variants.size() >= kMaxVariants && !choice.variants.contains(key)) return nullptr;
  choice.last_variant_key = key;
  return choice.last_variant = &choice.variants[key];
}

void Advance(DrawParts& parts, const SpecializationRequest& request, uint64_t key,
             std::span<const uint32_t> values, Variant& variant) {
  const HostShaderAnswer answer = parts.shader_cache.SpecializedShader(
      request.pixel_shader, request.pixel_modification, key, values);
  if (answer.pending) return;
  if (answer.shader) {
    variant.pipeline = parts.pipeline_cache.MakeSpecializedPipeline(request.key, *answer.shader);
  }
  variant.failed = !variant.pipeline;
  if (variant.pipeline) parts.pipeline_cache_file.NoteNewVariant();
}

}  // namespace

gpu::Pipeline* SpecializedPipeline(DrawParts& parts, const SpecializationRequest& request) {
  Specialization& choice = request.pipeline.specialization;
  if (choice.state == Specialization::State::kNotAsked) AskForList(parts.shader_cache, request);
  if (choice.state != Specialization::State::kListed) return nullptr;

  ++parts.statistics.specialized_lookups;
  std::array<uint32_t, sizeof(XeSystemConstants) / sizeof(uint32_t)> storage;
  const std::span values(storage.data(), choice.masks.size());
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = DwordOf(request.constants, (*choice.list)[i]) & choice.masks[i];
  }
  const uint64_t key = XXH3_64bits(values.data(), values.size_bytes());

  Variant* variant = FindOrAdd(choice, key);
  if (!variant || variant->failed) return nullptr;
  if (!variant->pipeline) Advance(parts, request, key, values, *variant);
  if (!variant->pipeline || !parts.pipeline_cache.VariantReady(*variant)) return nullptr;
  ++parts.statistics.specialized_draws;
  return variant->pipeline.get();
}

}  // namespace kestrane
