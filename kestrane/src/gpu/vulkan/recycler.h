// Things that the GPU may still be reading, kept until they can be used again. Not thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "kestrane/src/gpu/vulkan/core.h"

namespace kestrane::gpu::vulkan {

template <typename T>
class Recycler {
 public:
  explicit Recycler(Core& core) : core_(core) {}

  void AddUnused(T item) { free_.push_back(std::move(item)); }
  // The item comes back once all the work recorded so far is done.
  void Return(T item) { in_flight_.push_back({core_.next_submission(), std::move(item)}); }

  std::optional<T> Take() {
    if (free_.empty()) Collect();
    if (free_.empty()) return std::nullopt;
    std::optional<T> item = std::move(free_.back());
    free_.pop_back();
    return item;
  }

  // Destroys free items until at most `count` are left.
  void Trim(size_t count) {
    Collect();
    while (free_.size() > count) free_.pop_back();
  }

 private:
  void Collect() {
    if (in_flight_.empty()) return;
    const uint64_t completed = core_.CompletedSubmission();
    auto item = in_flight_.begin();
    for (; item != in_flight_.end() && item->first <= completed; ++item) {
      free_.push_back(std::move(item->second));
    }
    in_flight_.erase(in_flight_.begin(), item);
  }

  Core& core_;
  std::vector<T> free_;
  std::vector<std::pair<uint64_t, T>> in_flight_;  // By submission, oldest first.
};

}  // namespace kestrane::gpu::vulkan
