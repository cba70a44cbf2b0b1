// One-shot watches on ranges of guest memory, as SharedMemory keeps them. A watch is filed under
// each 4 MiB bucket it touches, so a write looks only at the watches near it. The caller holds the
// global critical region around every call.

#pragma once

#include <cstdint>
#include <list>
#include <memory_resource>
#include <mutex>
#include <vector>

#include "qor/thread.h"
#include "qorlith-sdk/src/graphics/pages.h"

namespace qor::graphics {

using GlobalLock = std::unique_lock<std::recursive_mutex>;

inline GlobalLock LockGlobal() {
  return GlobalLock(thread::global_critical_region::mutex());
}

// Runs on the thread that invalidated the range. It may add and remove other watches.
using RangeWatchFunction = void (*)(const GlobalLock& global_lock, void* context, void* data,
                                    uint64_t argument, bool invalidated_by_gpu);

// To its owner a watch is only a handle, which dies when the watch fires.
struct RangeWatch {
  using Bucket = std::pmr::list<RangeWatch*>;

  RangeWatchFunction function;  // Null once it was removed while waiting for its turn to fire.
  void* context;
  void* data;
  uint64_t argument;
  PageRun pages;
  std::pmr::vector<Bucket::iterator> links;  // In bucket order; empty while it waits to fire.
  std::pmr::list<RangeWatch>::iterator self = {};
};

class RangeWatches {
 public:
  RangeWatch* Add(PageRun pages, RangeWatchFunction function, void* context, void* data,
                  uint64_t argument);
  void Remove(RangeWatch* watch);
  // Calls and forgets every watch that touches the pages.
  void Fire(const GlobalLock& lock, PageRun pages, bool invalidated_by_gpu);

 private:
  static constexpr uint32_t kBucketPages = (4 << 20) >> xenos::kPageShift;

  static auto BucketsOf(PageRun pages) {
    return std::views::iota(pages.first / kBucketPages, pages.Last() / kBucketPages + 1);
  }
  void Unlink(RangeWatch& watch);

  // Textures are watched again after every load; the pool keeps that off the heap.
  std::pmr::unsynchronized_pool_resource pool_;
  std::pmr::list<RangeWatch> watches_{&pool_};
  std::pmr::vector<RangeWatch::Bucket> buckets_{kPageCount / kBucketPages, &pool_};
};

}  // namespace qor::graphics
