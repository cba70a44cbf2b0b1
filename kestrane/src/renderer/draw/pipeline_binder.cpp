/*
 * Looks up a draw's binding set in a small set-associative table of recent bindings before doing
 * the full work of gathering views. Bind refreshes the bindings and asks KeptFor for an entry; one
 * that is filled and of the current generation is answered from directly, after its record is
 * replayed. Otherwise BindAnew resolves the textures and samplers and refills the entry in place.
 * Pipelines without a binding cache bypass the table and have their own set updated. `last_set_`
 * and `last_kept_` carry over between calls, to count changes of set and to tell whether the
 * previous draw's binding came again.
 */
#include "kestrane/src/renderer/draw/pipeline_binder.h"

#include <algorithm>
#include <bit>
#include <span>

#include "kestrane/src/renderer/draw/device_operations.h"
#include "kestrane/src/renderer/draw/set_bits.h"
#include "qorlith-sdk/src/graphics/cached_options.h"

namespace kestrane {

PipelineBinder::Result PipelineBinder::Bind(PipelineCache::Pipeline& pipeline, uint32_t fetch_mask,
                                            float lod_bias) {
  DrawBindings& bindings = parts_.bindings;
  // Must come before the generation is read, so that a change made by the refresh shows in the
  // comparison below.
  bindings.Refresh();
  const Request request{&pipeline, fetch_mask, lod_bias, AnisotropicOverride()};
  Kept* const kept = pipeline.binding_cache ? KeptFor(request) : nullptr;
  // Found again only while the request, the names of its mask's fetch constants (both matched by
  // KeptFor) and the bindings' generation are those that it was found with.
  const uint64_t generation = bindings.GenerationOf(fetch_mask);
  // A place just given to a new request has a null set, so whatever generation its former owner
  // left there cannot make it match.
  if (kept && kept->set && kept->generation == generation) {
    bindings.ReplayRecord(kept->record);
    if (std::exchange(last_set_, kept->set) != kept->set) ++parts_.statistics.committed_draws;
    // `reused` compares with the entry of the draw before and stores this one in the same step, so
    // a second draw in a row with the same entry reports true.
    return {kept->set, std::exchange(last_kept_, kept) == kept, IndexOf(kept),
            std::span(kept->readings).first(kept->slot_count)};
  }
  return BindAnew(request, kept, generation);
}

PipelineBinder::Result PipelineBinder::BindAnew(const Request& request, Kept* kept,
                                                uint64_t generation) {
  DrawBindings& bindings = parts_.bindings;
  // Cleared before anything can fail. KeptFor may also have given the last draw's entry to another
  // request, and the old pointer would then report a reuse that is none.
  last_kept_ = nullptr;
  // The record covers the lookups that follow, and is copied into the entry once they are done,
  // for later hits to replay.
  bindings.BeginRecord();
  gpu::BindingSet* set = request.pipeline->binding.get();
  bool changed = false;
  if (request.pipeline->binding_cache) {
    set = FindCachedSet(request);
    // The entry keeps its null set or old generation here, so the next Bind for it comes back to
    // this path instead of taking it for a hit.
    if (!set) return {};
    if (kept) {
      kept->generation = generation;
      kept->set = set;
      kept->record = bindings.record();
      last_kept_ = kept;
    }
  } else {
    changed = UpdateOwnSet(request);
  }
  // The exchange stands on the left so that it runs every time. A pipeline's own set also counts
  // when it is the same set with new contents.
  if (std::exchange(last_set_, set) != set || changed) ++parts_.statistics.committed_draws;
  using Readings = std::span<DrawBindings::Reading>;
  return {set, false, kept ? IndexOf(kept) : kNotKept,
          FindReadings(request.fetch_mask, kept ? Readings(kept->readings) : Readings(readings_))};
}

PipelineBinder::Kept* PipelineBinder::KeptFor(const Request& request) {
  // The names of the fetch constants stand for their words, which need be neither read nor hashed.
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  Kept::Fetches fetches{};
  uint32_t count = 0;
  uint64_t hash = reinterpret_cast<uintptr_t>(request.pipeline);
  for (uint32_t slots = request.fetch_mask; slots != 0; slots &= slots - 1) {
    // A fifth texture makes the request unfit for the table, and Bind then works without an entry.
    if (count == Kept::kMostSlots) return nullptr;
    fetches[count] = parts_.guest_textures.FetchIdentity(std::countr_zero(slots));
    hash = (hash ^ fetches[count++]) * kGoldenRatio;
  }

  // The top bits, which the multiplication mixes best.
  static_assert(std::has_single_bit(kKeptCount / kKeptWays) && kKeptCount / kKeptWays > 1,
                "the shift needs a power of two of sets, and more than one");
  // 64 entries in sets of 4 make 16 sets, chosen by the hash's top 4 bits: if these are 5, the
  // search covers entries 20 to 23.
  constexpr int kSetBits = std::countr_zero(kKeptCount / kKeptWays);
  const size_t first = (hash >> (64 - kSetBits)) * kKeptWays;
  for (size_t way = first; way < first + kKeptWays; ++way) {
    Kept& kept = kept_[way];
    // The hash only filters; the full comparison decides, since different requests can share a
    // hash. An unused entry has a null pipeline and so matches no request.
    if (kept_hashes_[way] == hash && kept.request == request && kept.fetches == fetches) {
      kept.last_use = ++uses_;
      return &kept;
    }
  }
  const std::span ways(&kept_[first], kKeptWays);
  // `uses_` is raised before it is stored, so used entries hold at least 1 and unused ones, at 0,
  // are taken first.
  Kept& oldest = *std::ranges::min_element(ways, {}, &Kept::last_use);
  kept_hashes_[&oldest - kept_.data()] = hash;
  oldest.request = request;
  oldest.fetches = fetches;
  oldest.slot_count = count;
  // Only the set is reset: a null set is enough to send Bind to BindAnew, which replaces the old
  // record and readings.
  oldest.set = nullptr;
  oldest.last_use = ++uses_;
  return &oldest;
}

int32_t PipelineBinder::AnisotropicOverride() {
  const uint32_t options = qor::graphics::CvarCacheGeneration();
  // `options_` starts empty, which differs from any generation, so the first call reads the
  // option.
  if (options_ != options) {
    options_ = options;
    anisotropic_override_ = qor::graphics::AnisotropicOverrideFlag();
  }
  return anisotropic_override_;
}

// Goes stage by stage, textures before samplers. A binding without a slot still adds a null, so
// that the others keep their places in the list.
gpu::BindingSet* PipelineBinder::FindCachedSet(const Request& request) {
  views_.clear();
  for (const PipelineCache::Stage& stage : request.pipeline->stages) {
    for (size_t i = 0; i < stage.texture_indices.size(); ++i) views_.push_back(TextureOf(stage, i));
    for (size_t i = 0; i < stage.sampler_indices.size(); ++i) {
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
  // `bound` mirrors what the set holds at the slot. It is updated along with each write, and an
  // equal pointer costs no write.
  const auto update = [&](gpu::Slot slot, auto*& bound, auto* wanted) {
    if (std::exchange(bound, wanted) == wanted) return;
    SetVariable(parts_.device.record_queue(), *pipeline.binding, slot, wanted);
    ++writes;
  };
  for (PipelineCache::Stage& stage : pipeline.stages) {
    for (size_t i = 0; i < stage.texture_indices.size(); ++i) {
      update(stage.texture_indices[i], stage.bound_textures[i], TextureOf(stage, i));
      pipeline.holds_textures = true;
    }
    for (size_t i = 0; i < stage.sampler_indices.size(); ++i) {
      update(stage.sampler_indices[i], stage.bound_samplers[i], SamplerOf(stage, i, request));
    }
  }
  parts_.statistics.variables_set += writes;
  return writes != 0;
}

// The shader's binding words run parallel to the stage's indices, so one `index` serves both.
gpu::TextureView* PipelineBinder::TextureOf(const PipelineCache::Stage& stage, size_t index) {
  if (stage.texture_indices[index] == gpu::kNoSlot) return nullptr;
  return parts_.bindings.TextureView(
      DrawBindings::TextureBinding::Unpack(stage.shader->texture_binding_words()[index]));
}

gpu::Sampler* PipelineBinder::SamplerOf(const PipelineCache::Stage& stage, size_t index,
                                        const Request& request) {
  if (stage.sampler_indices[index] == gpu::kNoSlot) return nullptr;
  return parts_.bindings.Sampler(stage.shader->sampler_binding_words()[index], request.lod_bias,
                                 request.anisotropic_override);
}

// Filled without gaps: a mask with slots 1 and 3 uses readings 0 and 1. For a kept entry the count
// equals its `slot_count`, by which Bind later cuts the same array.
std::span<const DrawBindings::Reading> PipelineBinder::FindReadings(
    uint32_t fetch_mask, std::span<DrawBindings::Reading> readings) {
  size_t count = 0;
  ForEachSetBit(fetch_mask,
                [&](uint32_t slot) { readings[count++] = parts_.bindings.ReadingOf(slot); });
  return readings.first(count);
}

}  // namespace kestrane
