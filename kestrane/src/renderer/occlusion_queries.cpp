/*
 * Measures guest occlusion queries with host queries and keeps the latest count for each guest
 * address. A measurement goes from active_ to the pending queue when it ends, and from there, once
 * its result has arrived, into results_, while its query returns to a free list for reuse. The
 * renderer thread does all of this; the command processor's callback touches only results_ and the
 * statistics, under the mutex.
 */
#include "kestrane/src/renderer/occlusion_queries.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "qorlith-sdk/src/base/log.h"

namespace kestrane {

bool OcclusionQueries::Initialize(gpu::Device& device) {
  device_ = &device;
  if (device.features().occlusion_queries) return true;
  QOR_LOG_WARN(
      "[kestrane] the device has no occlusion queries: the guest's get the fake sample count");
  return false;
}

void OcclusionQueries::Begin(gpu::Context& context, double sample_scale) {
  // A query still open here was never given an address, so it is closed and reused without its
  // result being read.
  if (active_.query) {
    context.EndQuery(*active_.query);
    free_queries_.push_back(std::exchange(active_, {}).query);
  }
  // active_ is empty at this point, so the matching End does nothing and the address keeps its
  // older count.
  if (begun_this_frame_ >= kFrameBudget) return Count(&Stats::over_budget);

  active_ = {.query = Acquire(), .scale = sample_scale};
  if (!active_.query) return;
  context.BeginQuery(*active_.query);
  ++begun_this_frame_;
  Count(&Stats::begun);
}

void OcclusionQueries::End(gpu::Context& context, uint32_t address) {
  if (!active_.query) return;
  context.EndQuery(*active_.query);
  active_.address = address;
  pending_.push_back(std::exchange(active_, {}));
  // Gives up the oldest measurement unread, which bounds the queue when results are slow to
  // arrive.
  if (pending_.size() > kMostPending) RecycleOldest();
  Count(&Stats::ended);
}

void OcclusionQueries::Collect() {
  {
    const std::lock_guard lock(mutex_);
    stats_.most_in_frame = std::max(stats_.most_in_frame, std::exchange(begun_this_frame_, 0));
  }
  // Reads strictly in order and stops at the first result that isn't there yet, so a later count
  // for an address replaces an earlier one and not the reverse.
  for (; !pending_.empty(); RecycleOldest()) {
    const Measurement& oldest = pending_.front();
    const std::optional<uint64_t> host_samples = oldest.query->Result();
    if (!host_samples) return;
    // Back to guest samples: 400 host samples at a scale of 4 are 100.
    const uint64_t samples = std::llround(*host_samples / oldest.scale);

    const std::lock_guard lock(mutex_);
    results_[oldest.address] = samples;
    ++stats_.collected;
    uint64_t& peak = stats_.peak_samples[oldest.address];
    peak = std::max(peak, samples);
  }
}

OcclusionQueries::Stats OcclusionQueries::TakeStats() {
  const std::lock_guard lock(mutex_);
  // results_ stays, so addresses go on being answered after the statistics restart.
  return std::exchange(stats_, {});
}

bool OcclusionQueries::OnSampleCount(void* self, uint32_t address, uint64_t* samples) {
  auto& queries = *static_cast<OcclusionQueries*>(self);
  const std::lock_guard lock(queries.mutex_);
  const auto result = queries.results_.find(address);
  const bool known = result != queries.results_.end();
  *samples = known ? result->second : 0;
  ++(known ? queries.stats_.answered : queries.stats_.unanswered);
  return true;
}

gpu::Ref<gpu::Query> OcclusionQueries::Acquire() {
  if (free_queries_.empty()) return device_->CreateQuery(gpu::QueryType::kOcclusion);
  gpu::Ref<gpu::Query> query = std::move(free_queries_.back());
  free_queries_.pop_back();
  return query;
}

void OcclusionQueries::RecycleOldest() {
  free_queries_.push_back(std::move(pending_.front().query));
  pending_.pop_front();
}

void OcclusionQueries::Count(uint32_t Stats::*counter) {
  const std::lock_guard lock(mutex_);
  ++(stats_.*counter);
}

}  // namespace kestrane
