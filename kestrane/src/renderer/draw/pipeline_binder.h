// Gives a draw the binding set with its textures and samplers: a recent draw's while nothing that
// matters changed, else one of its pipeline's cached sets, or, without the binding cache, the
// pipeline's own set with what differs written into it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kestrane/src/renderer/draw/draw_parts.h"

namespace kestrane {

class PipelineBinder {
 public:
  static constexpr size_t kKeptCount = 64;
  static constexpr uint32_t kNotKept = kKeptCount;

  struct Result {
    gpu::BindingSet* set = nullptr;  // Null when none can be made.
    bool reused = false;             // The textures are those of the last draw.
    // Which of the recent bindings this is, below kKeptCount, or kNotKept; another binding may
    // take the index later.
    uint32_t kept_index = kNotKept;
    // How the shaders are to read the textures of the mask's slots, lowest first; until the next
    // Bind.
    std::span<const DrawBindings::Reading> readings;
  };

  explicit PipelineBinder(DrawParts& parts) : parts_(parts) {}

  // The pipeline is ready, and the textures of `fetch_mask`, which are its shaders', are requested.
  Result Bind(PipelineCache::Pipeline& pipeline, uint32_t fetch_mask, float lod_bias);

 private:
  // With the fetch constants and the bindings' generation, this is all that a binding follows from.
  struct Request {
    PipelineCache::Pipeline* pipeline = nullptr;
    uint32_t fetch_mask = 0;
    float lod_bias = 0;
    int32_t anisotropic_override = 0;

    bool operator==(const Request&) const = default;
  };

  // A recent draw's binding, found again by its request and the fetch constants of its mask. Draws
  // that take turns with a few textures each find theirs here.
  struct Kept {
    static constexpr size_t kMostSlots = 4;
    // The guest textures' names of the mask's slots' fetch constants, lowest first; the rest are 0.
    using Fetches = std::array<uint64_t, kMostSlots>;

    Request request;
    Fetches fetches{};
    uint32_t slot_count = 0;
    // The bindings' generation in which `set`, `readings` and `record` were found. They count only
    // in that one; found again in a later one, the entry is brought up to date in place. A set
    // outlives the generation in which it was last used.
    uint64_t generation = 0;
    gpu::BindingSet* set = nullptr;
    std::array<DrawBindings::Reading, kMostSlots> readings{};
    DrawBindings::Record record;
    uint64_t last_use = 0;
  };
  // With two ways, three of a few textures that take turns would often meet in one set, and each
  // would throw out another.
  static constexpr size_t kKeptWays = 4;

  // The kept binding of the request, whose `set` is null when there is none yet: then the place for
  // it. Null when the request has too many textures to be kept. It may be of an older generation.
  // Inside Bind, so that the request stays in registers.
  [[gnu::always_inline]] inline Kept* KeptFor(const Request& request);
  uint32_t IndexOf(const Kept* kept) const { return static_cast<uint32_t>(kept - kept_.data()); }
  // Finds the set and the readings when no kept binding holds them: out of line, so that a kept
  // binding costs no more than finding it.
  [[gnu::noinline]] Result BindAnew(const Request& request, Kept* kept, uint64_t generation);
  int32_t AnisotropicOverride();
  gpu::BindingSet* FindCachedSet(const Request& request);
  // True when it changed anything.
  bool UpdateOwnSet(const Request& request);
  gpu::TextureView* TextureOf(const PipelineCache::Stage& stage, size_t index);
  gpu::Sampler* SamplerOf(const PipelineCache::Stage& stage, size_t index, const Request& request);
  // Into `readings`, which must have room for the mask's slots; returns those it filled.
  std::span<const DrawBindings::Reading> FindReadings(uint32_t fetch_mask,
                                                      std::span<DrawBindings::Reading> readings);

  DrawParts& parts_;
  std::vector<gpu::Object*> views_;  // Scratch.
  // Scratch for the readings of a binding that is not kept.
  std::array<DrawBindings::Reading, qor::graphics::xenos::kTextureFetchConstantCount> readings_;
  const gpu::BindingSet* last_set_ = nullptr;
  std::array<Kept, kKeptCount> kept_{};
  // Of each entry of `kept_`, apart, so that a search reads the hashes of a set's ways on one cache
  // line and only the entry that it finds.
  std::array<uint64_t, kKeptCount> kept_hashes_{};
  uint64_t uses_ = 0;
  const Kept* last_kept_ = nullptr;
  // The option as of `options_`, a CvarCacheGeneration: it changes at most once a frame.
  int32_t anisotropic_override_ = 0;
  std::optional<uint32_t> options_;
};

}  // namespace kestrane
