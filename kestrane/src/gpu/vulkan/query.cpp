/*
 * Hands out query slots, reads their results and tracks fence values, all by comparing submission
 * numbers with the last one the GPU has completed. `VulkanQuery` takes slots from a shared
 * `QuerySlots` and returns them on restart or destruction; the recycler holds them back until the
 * work recorded by then is done. `VulkanFence` pairs each signalled value with the submission that
 * will reach it.
 */
#include "kestrane/src/gpu/vulkan/query.h"

#include <chrono>

namespace kestrane::gpu::vulkan {
namespace {

constexpr uint32_t kQueriesPerPool = 64;
// A waiting fence is not notified when the device is lost, so it wakes this often to look.
constexpr std::chrono::milliseconds kLookForLostDeviceEvery{100};

}  // namespace

QuerySlots::~QuerySlots() {
  for (const VkQueryPool pool : pools_) core_->Retire(core_->vk.vkDestroyQueryPool, pool);
}

// On failure no slots are added, and `Take` comes back empty. The caller holds the mutex.
void QuerySlots::AddPool() {
  const VkQueryPoolCreateInfo create = {.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO,
                                        .queryType = type_,
                                        .queryCount = kQueriesPerPool};
  VkQueryPool pool;
  if (!core_->Check(core_->vk.vkCreateQueryPool(core_->device, &create, nullptr, &pool),
                    "vkCreateQueryPool")) {
    return;
  }
  pools_.push_back(pool);
  for (uint32_t index = 0; index < kQueriesPerPool; ++index) slots_.AddUnused({pool, index});
}

std::optional<QuerySlot> QuerySlots::Take() {
  const std::lock_guard lock(mutex_);
  std::optional<QuerySlot> slot = slots_.Take();
  if (!slot) {
    AddPool();
    slot = slots_.Take();
  }
  // Resetting waits until a slot is taken again, because before that the GPU might still have been
  // using it.
  if (slot) core_->vk.vkResetQueryPool(core_->device, slot->pool, slot->index, 1);
  return slot;
}

void QuerySlots::Return(QuerySlot slot) {
  const std::lock_guard lock(mutex_);
  slots_.Return(slot);
}

void VulkanQuery::Restart() {
  ended_in_ = kNotEnded;
  for (const QuerySlot& slot : slots_) source_->Return(slot);
  slots_.clear();
}

std::optional<QuerySlot> VulkanQuery::AddSlot() {
  const std::optional<QuerySlot> slot = source_->Take();
  if (slot) slots_.push_back(*slot);
  return slot;
}

std::optional<uint64_t> VulkanQuery::Read(const QuerySlot& slot) const {
  Core& core = source_->core();
  uint64_t value = 0;
  const VkResult result = core.vk.vkGetQueryPoolResults(
      core.device, slot.pool, slot.index, 1, sizeof value, &value, 0, VK_QUERY_RESULT_64_BIT);
  // `VK_NOT_READY` is a success code in Vulkan, so it needs its own test. Without the wait flag
  // the call returns at once.
  if (!core.Check(result, "vkGetQueryPoolResults") || result == VK_NOT_READY) return std::nullopt;
  return value;
}

std::optional<uint64_t> VulkanQuery::Result() {
  Core& core = source_->core();
  // A query that has not ended holds the largest number, so it stops here too.
  if (ended_in_ > core.CompletedSubmission()) return std::nullopt;
  if (core.lost()) return 0;

  uint64_t total = 0;
  for (const QuerySlot& slot : slots_) {
    const std::optional<uint64_t> value = Read(slot);
    // For a duration, slots reading 1000 and 1600 give 1000, then 1600 - 1000 = 600 ticks. The
    // period below turns ticks into nanoseconds.
    if (!value) return std::nullopt;
    // Samples add up; of two times, the later less the earlier is wanted.
    total = type == QueryType::kOcclusion ? total + *value : *value - total;
  }
  if (type == QueryType::kOcclusion) return total;
  return static_cast<uint64_t>(static_cast<double>(total) * core.limits.timestampPeriod);
}

// Signals stand in submission order, so the last one passed gives the value. With 5 pending on
// submission 10 and 6 on 12, completing 11 yields 5 and keeps 6. The caller holds the mutex.
void VulkanFence::DropCompletedSignals() const {
  const uint64_t submission = core_->CompletedSubmission();
  auto signal = pending_.begin();
  for (; signal != pending_.end() && signal->submission <= submission; ++signal) {
    completed_ = signal->value;
  }
  pending_.erase(pending_.begin(), signal);
}

uint64_t VulkanFence::CompletedValue() const {
  const std::lock_guard lock(mutex_);
  DropCompletedSignals();
  return completed_;
}

void VulkanFence::Signal(uint64_t value) {
  const std::lock_guard lock(mutex_);
  DropCompletedSignals();
  pending_.push_back({value, core_->next_submission()});
  signalled_.notify_all();
}

// A value may be awaited before it is signalled; the loop then sleeps until `Signal` adds a signal
// that is high enough.
void VulkanFence::Wait(uint64_t value) {
  std::unique_lock lock(mutex_);
  while (completed_ < value && !core_->lost()) {
    // The signal is copied because `pending_` may change once the lock is released. Releasing it
    // lets other threads use the fence during the long wait.
    for (const PendingSignal signal : pending_) {
      if (signal.value < value) continue;
      lock.unlock();
      return core_->WaitForSubmission(signal.submission);
    }
    signalled_.wait_for(lock, kLookForLostDeviceEvery);
  }
}

}  // namespace kestrane::gpu::vulkan
