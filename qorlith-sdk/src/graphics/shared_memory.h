// The GPU's view of guest physical memory. A derived class owns a host buffer with physical address
// A at byte offset A; this class knows which of its pages are current, turns requests into uploads
// of the others, and hears of guest writes through the runtime's write watches.
//
// One thread at a time makes requests. Invalidations arrive on whichever thread wrote; the
// runtime's global critical region guards the page bits and the watches against them.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <span>
#include <utility>
#include <vector>

#include "qor/memory/memory.h"
#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/range_watches.h"

namespace qor::graphics {

// `address_last` is the last byte of the last invalidated page.
using GlobalWatchFunction = void (*)(const GlobalLock& global_lock, void* context,
                                     uint32_t address_first, uint32_t address_last,
                                     bool invalidated_by_gpu);

struct GlobalWatchEntry {
  GlobalWatchFunction function;
  void* context;
};

class SharedMemory {
 public:
  using RequestObserver = void (*)(void* context, uint32_t start, uint32_t length);

  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  // Fires the watches that are left.
  virtual ~SharedMemory();

  memory::Memory& memory() const { return memory_; }

  // Makes the ranges current in the buffer. False, with nothing uploaded, when one of them leaves
  // physical memory.
  bool RequestRanges(std::span<const MemoryRange> ranges);
  bool RequestRange(uint32_t start, uint32_t length);
  // The observer is told of every range that is requested, current or not.
  void SetRequestObserver(RequestObserver observer, void* context);

  // Calls `function` once, when any page of the range is invalidated. Null for a range without
  // pages. Remove a watch only while it has not fired; hold the global critical region to be sure.
  RangeWatch* AddRangeWatch(uint32_t start, uint32_t length, RangeWatchFunction function,
                            void* context, void* data, uint64_t argument);
  void RemoveRangeWatch(RangeWatch* watch);
  // Calls `function` for every invalidation.
  GlobalWatchEntry* AddGlobalWatch(GlobalWatchFunction function, void* context);
  void RemoveGlobalWatch(GlobalWatchEntry* watch);

  // The GPU wrote the range: its watches fire, and its pages count as current.
  void MarkWrittenByGpu(uint32_t start, uint32_t length);
  // Invalidates the pages of a range, fires their watches, and returns (start, length) of what was
  // dropped. Unless `exact`, their neighbours go too, which saves those a page fault each.
  std::pair<uint32_t, uint32_t> OnPhysicalWrite(uint32_t start, uint32_t length, bool exact);
  // Fires every watch and invalidates all but the pages that the GPU wrote.
  virtual void Reset();

 protected:
  explicit SharedMemory(memory::Memory& memory) : memory_(memory) {}

  // Starts listening to guest writes. The derived class calls it before anything else.
  void InitializeBase();

  // Brings the runs (ascending, no page twice) up to date in the buffer. To have a page count as
  // current from then on, call WatchRange before reading it. Runs without the lock.
  virtual bool UploadRanges(std::span<const PageRun> page_runs) = 0;

  // Marks the pages as current and arms the write watch on them. Those `written_by_gpu` are not
  // invalidated along with a neighbour.
  void WatchRange(uint32_t start, uint32_t length, bool written_by_gpu);

 private:
  // The rest of a request that is in bounds and not known to be current.
  bool RequestUnknown(std::span<const MemoryRange> ranges);
  bool AllValid(std::span<const MemoryRange> ranges) const;
  // Whether AllValid found the range current with no invalidation since; without the lock.
  bool KnownCurrent(MemoryRange range);
  void CollectInvalidRuns();
  void NotifyWatches(PageRun pages, bool invalidated_by_gpu);

  memory::Memory& memory_;
  void* invalidation_callback_ = nullptr;

  // The requesting thread's.
  RequestObserver request_observer_ = nullptr;
  void* request_observer_context_ = nullptr;
  std::vector<PageRun> requested_runs_;
  std::vector<PageRun> upload_runs_;
  // Single ranges that AllValid found current after `invalidations_` was read as `invalidations`.
  // They are forgotten once it has moved: valid_ loses pages only in OnPhysicalWrite and Reset,
  // which count. A draw mostly requests the vertices of the one before, and taking the lock costs
  // more than the rest of the check.
  struct KnownRanges {
    static constexpr size_t kCount = 4;
    uint64_t invalidations = 0;
    std::array<MemoryRange, kCount> ranges{};
    size_t next = 0;
  };
  KnownRanges known_;

  // Counts the invalidations of pages: under the lock, on whichever thread, after valid_ has lost
  // them.
  std::atomic<uint64_t> invalidations_ = 0;

  // Guarded by the global critical region.
  PageSet valid_;
  PageSet written_by_gpu_;  // A subset of valid_.
  std::list<GlobalWatchEntry> global_watches_;
  RangeWatches range_watches_;
};

}  // namespace qor::graphics
