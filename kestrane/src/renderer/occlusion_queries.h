// Counts the samples that the game's occlusion queries ask for, and answers the command processor
// where the console's GPU would write them. Nothing waits for the GPU: an address answers with the
// last count that arrived for it, which is a frame or two old.
//
// It belongs to the renderer thread, except for OnSampleCount.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kestrane/src/gpu/device.h"

namespace kestrane {

class OcclusionQueries {
 public:
  static constexpr uint32_t kFrameBudget = 2048;
  static constexpr size_t kMostPending = 1024;

  struct Stats {
    uint32_t begun = 0;
    uint32_t ended = 0;
    uint32_t collected = 0;
    uint32_t answered = 0;
    uint32_t unanswered = 0;  // Asked for before any result, and answered with 0.
    uint32_t over_budget = 0;
    uint32_t most_in_frame = 0;
    std::map<uint32_t, uint64_t> peak_samples;  // By address.
  };

  [[nodiscard]] bool Initialize(gpu::Device& device);

  // `sample_scale` is the host's samples for each of the guest's in the coming draws.
  void Begin(gpu::Context& context, double sample_scale);
  void End(gpu::Context& context, uint32_t address);
  // Once a frame: reads the results that have arrived.
  void Collect();
  // The counts since the last call.
  Stats TakeStats();
  // A query has begun and not yet ended.
  bool open() const { return active_.query != nullptr; }

  // The graphics system's callback, on the command processor's thread.
  static bool OnSampleCount(void* self, uint32_t address, uint64_t* samples);

 private:
  struct Measurement {
    gpu::Ref<gpu::Query> query;
    double scale = 1;
    uint32_t address = 0;
  };

  gpu::Ref<gpu::Query> Acquire();
  void RecycleOldest();
  void Count(uint32_t Stats::*counter);

  gpu::Device* device_ = nullptr;
  Measurement active_;
  std::deque<Measurement> pending_;  // Oldest first.
  std::vector<gpu::Ref<gpu::Query>> free_queries_;
  uint32_t begun_this_frame_ = 0;

  std::mutex mutex_;  // Guards the rest.
  std::unordered_map<uint32_t, uint64_t> results_;
  Stats stats_;
};

}  // namespace kestrane
