// The GPU's copy of guest physical memory: one 512 MiB buffer with address A at byte offset A,
// which shaders fetch vertices from, draws take indices from, and textures are loaded from.
//
//   guest_memory.RequestRanges(ranges_of_the_draw);
//   guest_memory.TransitionBuffer();
//
// A requested page is uploaded only if its bytes differ from the last upload; WatchPolicy decides
// how we learn that they might. Renderer thread only.

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "kestrane/src/gpu/buffer.h"
#include "kestrane/src/gpu/context.h"
#include "kestrane/src/resources/page_copy.h"
#include "kestrane/src/resources/watch_policy.h"
#include "qorlith-sdk/src/graphics/shared_memory.h"

namespace kestrane {

namespace gpu {
class Context;
class Device;
}  // namespace gpu

class MemoryCheckPool;
class RecordQueue;

class GuestMemory final : public qor::graphics::SharedMemory {
 public:
  struct UploadStatistics {
    uint32_t uploads = 0;
    uint64_t writes_without_barrier = 0;
    uint64_t bytes_uploaded = 0;
    uint64_t bytes_unchanged = 0;  // Requested again, and found to be what the buffer holds.
    uint64_t bytes_compared = 0;   // Of unwatched pages.
  };

  struct WatchStatistics {
    uint64_t cpu_invalidations = 0;
    uint64_t cpu_invalidated_pages = 0;
    uint64_t watch_calls = 0;
    uint64_t pages_made_valid = 0;
    uint64_t highest_requested_address = 0;  // Since the start.
  };

  // While one lives, requested pages are taken to hold textures, and stay watched.
  class TextureRequest {
   public:
    explicit TextureRequest(GuestMemory& memory) : memory_(memory) {
      ++memory_.texture_request_depth_;
    }
    TextureRequest(const TextureRequest&) = delete;
    TextureRequest& operator=(const TextureRequest&) = delete;
    ~TextureRequest() { --memory_.texture_request_depth_; }

   private:
    GuestMemory& memory_;
  };

  GuestMemory(qor::memory::Memory& memory, gpu::Device& device, RecordQueue& queue);
  // Flushes the queue.
  ~GuestMemory() override;

  // False, with a log line, when the device cannot make the buffer.
  [[nodiscard]] bool Initialize();
  void BeginFrame(WatchPolicy::TimePoint now = std::chrono::steady_clock::now());

  gpu::Buffer& buffer() const { return *buffer_; }
  // Makes the buffer readable after a group of uploads.
  void TransitionBuffer();

  // Between these two an unwatched page is compared once, however often it is requested.
  void BeginBatch();
  void EndBatch() { in_batch_ = false; }
  bool in_batch() const { return in_batch_; }

  // Uploads bytes that were copied when a draw was recorded, if the guest has changed them since;
  // true if it did. The next request of those pages brings back what guest memory holds.
  bool UploadCaptured(uint32_t address, const void* data, uint32_t size);

  // A resolve covers the range: keep it watched until UnwatchResolved.
  void WatchResolved(uint32_t start, uint32_t length);
  void UnwatchResolved(uint32_t start, uint32_t length);

  // The counts since the last call.
  UploadStatistics TakeUploadStatistics();
  WatchStatistics TakeWatchStatistics();
  uint64_t total_uploads() const { return total_uploads_; }
  // Whether any page of the range was uploaded after total_uploads() was `uploads`.
  bool UploadedSince(qor::graphics::MemoryRange range, uint64_t uploads) const;
  uint32_t unwatched_pages() const { return policy_.unwatched_pages(); }
  uint64_t committed_copy_bytes() const { return copy_.committed_bytes(); }

 private:
  using PageRun = qor::graphics::PageRun;

  // What is known of the bytes that the buffer holds for a page.
  struct PageContents {
    uint64_t hash = 0;  // 0: not known.
    uint32_t compared_in_batch = 0;
    bool in_copy = false;  // The CPU copy holds the same bytes.
  };

  enum class Comparison : uint8_t { kAlreadyDone, kWithCopy, kByHash };

  struct PageCheck {
    uint32_t page;
    Comparison comparison;
    bool changed = false;
    // A page compared by its hash may be copied first where the GPU copies it from: to `slot`, a
    // page of staging_pieces_[piece]. It is then hashed there, and `hash` is the result.
    uint32_t piece = 0;
    uint8_t* slot = nullptr;
    uint64_t hash = 0;
  };

  // The upload rule, in guest_memory_upload.cpp.
  bool UploadRanges(std::span<const PageRun> page_runs) override;
  void WatchRequestedPages(PageRun run);
  PageState DecideWatch(uint32_t page);
  void ListChecks(std::span<const PageRun> page_runs);
  Comparison ChooseComparison(uint32_t page);
  void StageHashedPages();
  void RunChecks();
  void RunCheck(PageCheck& check) const;
  void UploadChangedPages();
  void RecordOutcome(const PageCheck& check);
  void UploadFromCopy(PageRun pages);
  void UploadStaged(std::span<const PageCheck> checks);
  // Whether the checks' staged copies may still be copied on; reported once when not.
  bool StillStaged(std::span<const PageCheck> checks);
  void UploadHashed(PageRun pages);

  // Copies `data` if the write has to wait in the queue.
  void UpdateBuffer(uint32_t offset, uint32_t size, const void* data);
  // `data` stays valid until the queue has run the write.
  void QueueWrite(uint32_t offset, uint32_t size, const void* data);
  void WriteBuffer(gpu::Context& context, uint32_t offset, uint32_t size, const void* data);
  // The order that a write of these bytes needs, counting it.
  gpu::WriteOrder OrderOfWrite(uint32_t offset, uint32_t size);
  void CountUpload(qor::graphics::MemoryRange range);
  void ReadCopyOption();
  static void CountInvalidation(const qor::graphics::GlobalLock& lock, void* self,
                                uint32_t address_first, uint32_t address_last,
                                bool invalidated_by_gpu);

  gpu::Device& device_;
  RecordQueue& queue_;
  gpu::Ref<gpu::Buffer> buffer_;
  bool in_read_state_ = false;

  WatchPolicy policy_;
  int32_t texture_request_depth_ = 0;
  uint32_t batch_number_ = 0;
  bool in_batch_ = false;
  std::vector<PageContents> contents_{qor::graphics::kPageCount};
  // For each page, total_uploads_ just after its last upload.
  std::vector<uint64_t> last_upload_ = std::vector<uint64_t>(qor::graphics::kPageCount);
  PageCopy copy_;
  bool compare_with_copy_ = false;
  std::vector<PageCheck> checks_;
  std::vector<gpu::Context::Staged> staging_pieces_;  // Of this upload's checks.
  bool staging_lost_reported_ = false;
  std::unique_ptr<MemoryCheckPool> check_pool_;

  // Belong to the thread that runs the queue. An epoch is the time between two barriers.
  std::vector<uint32_t> written_in_epoch_ = std::vector<uint32_t>(qor::graphics::kPageCount);
  uint32_t epoch_ = 1;

  UploadStatistics upload_statistics_;
  WatchStatistics watch_statistics_;
  uint64_t total_uploads_ = 0;
  // Counted on other threads.
  std::atomic<uint64_t> writes_without_barrier_ = 0;
  std::atomic<uint64_t> cpu_invalidations_ = 0;
  std::atomic<uint64_t> cpu_invalidated_pages_ = 0;
  qor::graphics::GlobalWatchEntry* statistics_watch_ = nullptr;

  std::jthread map_ahead_;
};

}  // namespace kestrane
