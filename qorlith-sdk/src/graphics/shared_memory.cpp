/*
 * Tracks which pages of the buffer are current and has the derived class upload the others. A
 * request tries a small cache of known ranges without the lock, then the page bits under it, and
 * only then collects the invalid runs for UploadRanges. A guest write goes the other way:
 * OnPhysicalWrite clears the bits, moves the invalidation count so that the cache is forgotten,
 * and fires the watches.
 */
#include "qorlith-sdk/src/graphics/shared_memory.h"

#include <algorithm>
#include <bit>

namespace qor::graphics {
namespace {

static_assert(memory::page_size() == xenos::kPageSize);

constexpr PageRun kAllPages = {0, kPageCount};

}  // namespace

SharedMemory::~SharedMemory() {
  if (invalidation_callback_) {
    memory_.UnregisterPhysicalMemoryInvalidationCallback(invalidation_callback_);
  }
  NotifyWatches(kAllPages, /*invalidated_by_gpu=*/false);
}

void SharedMemory::InitializeBase() {
  invalidation_callback_ = memory_.RegisterPhysicalMemoryInvalidationCallback(
      [](void* self, uint32_t start, uint32_t length, bool exact) {
        return static_cast<SharedMemory*>(self)->OnPhysicalWrite(start, length, exact);
      },
      this);
}

void SharedMemory::SetRequestObserver(RequestObserver observer, void* context) {
  request_observer_ = observer;
  request_observer_context_ = context;
}

bool SharedMemory::RequestRange(uint32_t start, uint32_t length) {
  const MemoryRange range{start, length};
  // With an observer set, the shortcut below must not come first, or the observer would miss
  // repeated requests.
  if (request_observer_) return RequestRanges({&range, 1});
  // Mostly the vertices of the draw before. A known range was in bounds when it became known.
  if (KnownCurrent(range)) return true;
  if (length != 0 && !range.InPhysicalMemory()) return false;
  return RequestUnknown({&range, 1});
}

bool SharedMemory::RequestRanges(std::span<const MemoryRange> ranges) {
  bool in_bounds = true;
  for (const MemoryRange& range : ranges) {
    if (range.length == 0) continue;
    if (request_observer_) request_observer_(request_observer_context_, range.start, range.length);
    in_bounds &= range.InPhysicalMemory();
  }
  if (!in_bounds) return false;
  // A range that AllValid found current stays so, without the lock, until any page is invalidated.
  if (ranges.size() == 1 && KnownCurrent(ranges[0])) return true;
  return RequestUnknown(ranges);
}

bool SharedMemory::RequestUnknown(std::span<const MemoryRange> ranges) {
  if (AllValid(ranges)) {
    if (ranges.size() == 1) {
      // This relies on every single-range request having passed through KnownCurrent, which read
      // the count before AllValid ran. The entries form a ring of four, so a fifth range replaces
      // the oldest. A range uploaded below is recorded only when a later request finds it valid.
      known_.ranges[known_.next] = ranges[0];
      known_.next = (known_.next + 1) % KnownRanges::kCount;
    }
    return true;
  }

  requested_runs_.clear();
  for (const MemoryRange& range : ranges) requested_runs_.push_back(PageRun::Covering(range));
  // CollectInvalidRuns only moves forward, so the runs must ascend by their first page.
  std::ranges::sort(requested_runs_, {}, &PageRun::first);
  CollectInvalidRuns();
  return upload_runs_.empty() || UploadRanges(upload_runs_);
}

bool SharedMemory::AllValid(std::span<const MemoryRange> ranges) const {
  const GlobalLock lock = LockGlobal();
  return std::ranges::all_of(
      ranges, [&](MemoryRange range) { return valid_.ContainsAll(PageRun::Covering(range)); });
}

bool SharedMemory::KnownCurrent(MemoryRange range) {
  // Read before AllValid looks: an invalidation that it does not see moves the count after this
  // read, so the next request forgets the range again.
  const uint64_t invalidations = invalidations_.load(std::memory_order_acquire);
  if (std::exchange(known_.invalidations, invalidations) != invalidations) known_.ranges = {};
  // Unused entries are all zero, so an empty range at address 0 would match one of them.
  if (range.length == 0) return false;
  // Each entry compared as one word.
  const auto key = std::bit_cast<uint64_t>(range);
  return std::ranges::any_of(
      known_.ranges, [key](MemoryRange entry) { return std::bit_cast<uint64_t>(entry) == key; });
}

void SharedMemory::CollectInvalidRuns() {
  upload_runs_.clear();
  const GlobalLock lock = LockGlobal();
  // Never moves back, so a page that several ranges touch is listed once.
  uint32_t page = 0;
  for (const PageRun& requested : requested_runs_) {
    page = std::max(page, requested.first);
    while (page < requested.End()) {
      // With pages 0 to 9 requested and 3, 4, 5 and 8 invalid, the first pass finds 3 and 6 and
      // lists {3, 3}, the second finds 8 and 9 and lists {8, 1}, and the third finds no invalid
      // page and stops.
      const uint32_t first = valid_.Find({page, requested.End() - page}, false);
      page = valid_.Find({first, requested.End() - first}, true);
      if (first == page) break;
      // A run that begins where the last one ended extends it, so requests for {0, 4} and {4, 4},
      // all invalid, are uploaded as {0, 8}.
      if (upload_runs_.empty() || upload_runs_.back().End() != first)
        upload_runs_.push_back({first, 0});
      upload_runs_.back().count += page - first;
    }
  }
}

void SharedMemory::WatchRange(uint32_t start, uint32_t length, bool written_by_gpu) {
  const PageRun pages = PageRun::Covering({start, length});
  if (pages.Empty()) return;
  {
    const GlobalLock lock = LockGlobal();
    // Both sets change under one lock, which keeps the GPU-written pages a subset of the current
    // ones.
    valid_.Assign(pages, true);
    written_by_gpu_.Assign(pages, written_by_gpu);
  }
  if (invalidation_callback_) {
    memory_.EnablePhysicalMemoryAccessCallbacks(pages.Address(), pages.Bytes(),
                                                /*notify_of_writes=*/true, /*provide_data=*/false);
  }
}

void SharedMemory::MarkWrittenByGpu(uint32_t start, uint32_t length) {
  const PageRun pages = PageRun::Covering({start, length});
  if (pages.Empty()) return;
  // Users of the old contents are told before the pages are marked as current. No page leaves
  // valid_ here, so the invalidation count stays as it is.
  NotifyWatches(pages, /*invalidated_by_gpu=*/true);
  WatchRange(start, length, /*written_by_gpu=*/true);
}

std::pair<uint32_t, uint32_t> SharedMemory::OnPhysicalWrite(uint32_t start, uint32_t length,
                                                            bool exact) {
  PageRun pages = PageRun::Covering({start, length});
  if (pages.Empty()) return kNothingDropped;
  const GlobalLock lock = LockGlobal();
  // The widening has to read written_by_gpu_ before the bits are cleared below. GPU-written
  // neighbours are spared, but a page inside the written range itself loses both bits.
  if (!exact) pages = written_by_gpu_.WidenUpToMembers(pages);
  valid_.Assign(pages, false);
  written_by_gpu_.Assign(pages, false);
  invalidations_.fetch_add(1, std::memory_order_release);
  NotifyWatches(pages, /*invalidated_by_gpu=*/false);
  return {pages.Address(), pages.Bytes()};
}

void SharedMemory::Reset() {
  const GlobalLock lock = LockGlobal();
  NotifyWatches(kAllPages, /*invalidated_by_gpu=*/true);
  // The GPU-written pages are a subset of the valid ones, so this copy can only drop pages, never
  // add them.
  valid_ = written_by_gpu_;
  invalidations_.fetch_add(1, std::memory_order_release);
}

RangeWatch* SharedMemory::AddRangeWatch(uint32_t start, uint32_t length,
                                        RangeWatchFunction function, void* context, void* data,
                                        uint64_t argument) {
  const PageRun pages = PageRun::Covering({start, length});
  if (pages.Empty()) return nullptr;
  const GlobalLock lock = LockGlobal();
  return range_watches_.Add(pages, function, context, data, argument);
}

void SharedMemory::RemoveRangeWatch(RangeWatch* watch) {
  const GlobalLock lock = LockGlobal();
  range_watches_.Remove(watch);
}

GlobalWatchEntry* SharedMemory::AddGlobalWatch(GlobalWatchFunction function, void* context) {
  const GlobalLock lock = LockGlobal();
  return &global_watches_.emplace_back(GlobalWatchEntry{function, context});
}

void SharedMemory::RemoveGlobalWatch(GlobalWatchEntry* watch) {
  const GlobalLock lock = LockGlobal();
  global_watches_.remove_if([&](const GlobalWatchEntry& entry) { return &entry == watch; });
}

void SharedMemory::NotifyWatches(PageRun pages, bool invalidated_by_gpu) {
  const GlobalLock lock = LockGlobal();
  // The run must not be empty: page 0 with a count of 0 would wrap to 0xFFFFFFFF. Callers return
  // early on an empty range or pass all pages.
  const uint32_t address_last = pages.Address() + pages.Bytes() - 1;
  for (const auto& [function, context] : global_watches_) {
    function(lock, context, pages.Address(), address_last, invalidated_by_gpu);
  }
  range_watches_.Fire(lock, pages, invalidated_by_gpu);
}

}  // namespace qor::graphics
