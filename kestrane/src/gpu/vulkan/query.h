// Queries and fences. Both are read off the device's timeline of submissions.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kestrane/src/gpu/vulkan/core.h"
#include "kestrane/src/gpu/vulkan/recycler.h"

namespace kestrane::gpu::vulkan {

struct QuerySlot {
  VkQueryPool pool;
  uint32_t index;
};

// The Vulkan queries of one type. Any thread.
class QuerySlots {
 public:
  QuerySlots(CorePtr core, VkQueryType type)
      : core_(std::move(core)), type_(type), slots_(*core_) {}
  ~QuerySlots();

  // Reset, and ready to be written.
  std::optional<QuerySlot> Take();
  void Return(QuerySlot slot);
  Core& core() const { return *core_; }

 private:
  void AddPool();

  CorePtr core_;
  VkQueryType type_;
  std::mutex mutex_;
  std::vector<VkQueryPool> pools_;
  Recycler<QuerySlot> slots_;
};

// A Vulkan query can leave neither its pass nor its submission, so an occlusion query takes a slot
// for each pass that it spans. A duration takes one for each end.
class VulkanQuery final : public Query {
 public:
  VulkanQuery(QueryType type, std::shared_ptr<QuerySlots> source)
      : type(type), source_(std::move(source)) {}
  ~VulkanQuery() override { Restart(); }

  std::optional<uint64_t> Result() override;

  // The context's thread.
  void Restart();
  std::optional<QuerySlot> AddSlot();
  void NoteEnded() { ended_in_ = source_->core().next_submission(); }

  const QueryType type;

 private:
  static constexpr uint64_t kNotEnded = ~uint64_t{0};

  std::optional<uint64_t> Read(const QuerySlot& slot) const;

  std::shared_ptr<QuerySlots> source_;
  std::vector<QuerySlot> slots_;
  std::atomic<uint64_t> ended_in_ = kNotEnded;
};

class VulkanFence final : public Fence {
 public:
  explicit VulkanFence(CorePtr core) : core_(std::move(core)) {}

  uint64_t CompletedValue() const override;
  void Wait(uint64_t value) override;
  // The context's thread: the submission being recorded brings the fence to this value.
  void Signal(uint64_t value);

 private:
  struct PendingSignal {
    uint64_t value;
    uint64_t submission;
  };

  void DropCompletedSignals() const;

  CorePtr core_;
  mutable std::mutex mutex_;
  std::condition_variable signalled_;
  mutable std::vector<PendingSignal> pending_;
  mutable uint64_t completed_ = 0;
};

}  // namespace kestrane::gpu::vulkan
