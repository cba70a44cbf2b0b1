/*
 * Sends guest bytes to the GPU buffer and keeps the records that tell whether a page of it is
 * current. Initialize has to succeed before anything is uploaded. A write goes through QueueWrite
 * into the RecordQueue, and WriteBuffer carries it out when the queue runs it, with OrderOfWrite
 * deciding whether it needs a barrier. So in_read_state_ follows the order in which work is
 * queued, while epoch_ and written_in_epoch_ follow the order in which it runs. TransitionBuffer
 * closes a group of writes before the buffer is read.
 */
#include "kestrane/src/resources/guest_memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kestrane/src/device/record_queue.h"
#include "kestrane/src/gpu/device.h"
#include "kestrane/src/resources/map_ahead.h"
#include "kestrane/src/resources/memory_check_pool.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane {

QOR_DEFINE_BOOL(kestrane_unwatch_rewritten, true, "Kestrane",
                "Guest memory pages the game rewrites every frame are compared by hash at each use "
                "instead of being watched for writes (D97)");
QOR_DEFINE_BOOL(kestrane_map_guest_memory, true, "Kestrane",
                "Every guest memory page read once on a thread of its own when the draw path "
                "starts, so that the renderer's copies of new data (a screen's textures) do not "
                "map each page as they read it (D108)");
QOR_DEFINE_BOOL(kestrane_compare_unwatched, true, "Kestrane",
                "Pages left unwatched (D97) are compared with a copy of what the mirror holds, "
                "kept on the CPU, instead of by hash (D110)");
QOR_DEFINE_INT32(
    kestrane_memory_check_threads, -1, "Kestrane",
    "Threads that compare and copy the guest memory pages a batch of draws needs, with the "
    "renderer's (D150): -1 from the processor's threads (none below 8, up to 3), 0 none");

using qor::graphics::MemoryRange;
using qor::graphics::xenos::kPageShift;
using qor::graphics::xenos::kPhysicalMemorySize;

GuestMemory::GuestMemory(qor::memory::Memory& memory, gpu::Device& device, RecordQueue& queue)
    : SharedMemory(memory), device_(device), queue_(queue) {}

GuestMemory::~GuestMemory() {
  // The watch holds a plain pointer to this object, so it has to go before the counters it
  // updates.
  RemoveGlobalWatch(statistics_watch_);
  // Recorded writes point back at this object.
  queue_.Flush();
}

bool GuestMemory::Initialize() {
  InitializeBase();
  buffer_ = device_.CreateBuffer({.name = "Kestrane guest memory",
                                  .size = kPhysicalMemorySize,
                                  .usage = gpu::Usage::kIndices | gpu::Usage::kStorage});
  if (!buffer_) {
    QOR_LOG_ERROR("[kestrane] could not create the {} MB guest memory buffer",
                  kPhysicalMemorySize >> 20);
    return false;
  }
  statistics_watch_ = AddGlobalWatch(CountInvalidation, this);
  if (QOR_FLAG(kestrane_map_guest_memory)) {
    map_ahead_ = MapAhead({memory().physical_membase(), kPhysicalMemorySize});
  }
  // Reserve comes first because ReadCopyOption asks whether the copy exists.
  copy_.Reserve();
  ReadCopyOption();

  const uint32_t threads = MemoryCheckPool::ThreadCountFor(QOR_FLAG(kestrane_memory_check_threads),
                                                           std::thread::hardware_concurrency());
  check_pool_ = std::make_unique<MemoryCheckPool>(threads);
  QOR_LOG_INFO(
      "[kestrane] guest memory: {} threads check the pages of a batch of draws with the renderer's "
      "(D150)",
      threads);
  return true;
}

// The options are read again here, so a changed flag takes effect at a frame boundary. Comparing
// with the copy, which ChooseComparison turns off when a page of it cannot be committed, is tried
// again if copy_ still exists.
void GuestMemory::BeginFrame(WatchPolicy::TimePoint now) {
  policy_.BeginFrame(now, QOR_FLAG(kestrane_unwatch_rewritten));
  ReadCopyOption();
}

void GuestMemory::ReadCopyOption() {
  compare_with_copy_ = copy_.exists() && QOR_FLAG(kestrane_compare_unwatched);
}

// A new number makes the compared_in_batch of every page out of date at once, with no pass over
// contents_. The first batch is 1, so a page still at 0 does not pass for already compared.
void GuestMemory::BeginBatch() {
  ++batch_number_;
  in_batch_ = true;
}

void GuestMemory::TransitionBuffer() {
  // Only the first call after a write queues a transition; QueueWrite clears the flag.
  if (std::exchange(in_read_state_, true)) return;
  queue_.Run(
      [this](gpu::Context& context) { context.Transition(*buffer_, gpu::ResourceState::kRead); });
}

bool GuestMemory::UploadCaptured(uint32_t address, const void* data, uint32_t size) {
  const MemoryRange range{address, size};
  if (size == 0 || !range.InPhysicalMemory()) return false;
  // The captured bytes are compared with guest memory, not with the buffer: if they are equal, an
  // ordinary request supplies the same bytes.
  if (std::memcmp(qor::guest::PhysicalHost(memory(), address), data, size) == 0) return false;
  UpdateBuffer(address, size, data);
  CountUpload(range);
  // With no hash, in_copy false and batch 0, the next check finds the page changed by either
  // comparison and cannot skip it as already done. OnPhysicalWrite then makes the pages invalid,
  // so that a request gets as far as that check.
  for (const uint32_t page : PageRun::Covering(range).Pages()) contents_[page] = {};
  OnPhysicalWrite(address, size, /*exact=*/true);
  return true;
}

void GuestMemory::WatchResolved(uint32_t start, uint32_t length) {
  for (const uint32_t page : PageRun::Covering({start, length}).Pages()) {
    policy_.MarkResolve(page);
    // The next comparison with the copy must report a change, whatever the copy holds.
    contents_[page].in_copy = false;
  }
  WatchRange(start, length, /*written_by_gpu=*/true);
}

// Takes back only the policy's mark; a watch that is already set stays, and so does what contents_
// records.
void GuestMemory::UnwatchResolved(uint32_t start, uint32_t length) {
  for (const uint32_t page : PageRun::Covering({start, length}).Pages())
    policy_.UnmarkResolve(page);
}

void GuestMemory::UpdateBuffer(uint32_t offset, uint32_t size, const void* data) {
  // A recorded write runs later, when the caller's bytes may have changed: UploadFromCopy passes
  // pages of copy_, which a later check can overwrite. UploadHashed calls QueueWrite directly, as
  // its snapshot already belongs to the queue.
  QueueWrite(offset, size, queue_.Recording() ? queue_.Copy(data, size) : data);
}

void GuestMemory::QueueWrite(uint32_t offset, uint32_t size, const void* data) {
  in_read_state_ = false;
  queue_.Run([=, this](gpu::Context& context) { WriteBuffer(context, offset, size, data); });
}

// Copies may run in any order between two barriers, so one is needed only before a write to a page
// that was written since the last.
void GuestMemory::WriteBuffer(gpu::Context& context, uint32_t offset, uint32_t size,
                              const void* data) {
  context.UpdateBuffer(*buffer_, offset, data, size, OrderOfWrite(offset, size));
}

// Works by whole pages, so two writes to different bytes of one page count as overlapping. Say
// epoch_ is 5 and pages 10 to 12 were last written in epoch 4: the write is disjoint and marks
// them 5. A write to pages 12 and 13 then finds a 5, starts epoch 6 and marks both 6. Page 10,
// still at 5, can now be written without a barrier.
gpu::WriteOrder GuestMemory::OrderOfWrite(uint32_t offset, uint32_t size) {
  const PageRun pages = PageRun::Covering({offset, size});
  const std::span epochs = std::span(written_in_epoch_).subspan(pages.first, pages.count);
  // If the buffer has left the copy state since, going back to it takes a barrier anyway, so a new
  // epoch starts.
  const bool disjoint = buffer_->state() == gpu::ResourceState::kCopyDest &&
                        std::ranges::find(epochs, epoch_) == epochs.end();
  if (disjoint) {
    ++writes_without_barrier_;
  } else {
    ++epoch_;
  }
  std::ranges::fill(epochs, epoch_);
  return disjoint ? gpu::WriteOrder::kDisjoint : gpu::WriteOrder::kAfterEarlierWrites;
}

void GuestMemory::CountUpload(MemoryRange range) {
  upload_statistics_.bytes_uploaded += range.length;
  ++upload_statistics_.uploads;
  ++total_uploads_;
  // Pages are stamped after the increment, which is why UploadedSince tests with a strict
  // comparison: for a caller that noted 7, the next upload stamps 8 and counts, while a page
  // stamped 7 does not.
  for (const uint32_t page : PageRun::Covering(range).Pages()) last_upload_[page] = total_uploads_;
}

bool GuestMemory::UploadedSince(MemoryRange range, uint64_t uploads) const {
  return std::ranges::any_of(PageRun::Covering(range).Pages(),
                             [&](uint32_t page) { return last_upload_[page] > uploads; });
}

void GuestMemory::CountInvalidation(const qor::graphics::GlobalLock&, void* self,
                                    uint32_t address_first, uint32_t address_last,
                                    bool invalidated_by_gpu) {
  if (invalidated_by_gpu) return;
  auto& memory = *static_cast<GuestMemory*>(self);
  ++memory.cpu_invalidations_;
  // The last address is inclusive, so equal addresses count as one page.
  memory.cpu_invalidated_pages_ += ((address_last - address_first) >> kPageShift) + 1;
}

GuestMemory::UploadStatistics GuestMemory::TakeUploadStatistics() {
  upload_statistics_.writes_without_barrier = writes_without_barrier_.exchange(0);
  return std::exchange(upload_statistics_, {});
}

GuestMemory::WatchStatistics GuestMemory::TakeWatchStatistics() {
  watch_statistics_.cpu_invalidations = cpu_invalidations_.exchange(0);
  watch_statistics_.cpu_invalidated_pages = cpu_invalidated_pages_.exchange(0);
  // The new value is built before the exchange, so the highest address carries over while the
  // other counts return to zero.
  return std::exchange(watch_statistics_,
                       {.highest_requested_address = watch_statistics_.highest_requested_address});
}

}  // namespace kestrane
