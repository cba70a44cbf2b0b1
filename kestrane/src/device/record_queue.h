// Carries the renderer's GPU work to the context: at once (direct), every so many commands
// (delayed, for testing), or on the record thread while the renderer prepares the next commands.
//
//   queue.Run([=](gpu::Context& context) { context.Draw(count); });
//
//   RecordQueue::DirectSection direct(queue);  // The context is ours until the end of the scope.
//   queue.context().ReadTexture(texture);
//
// One thread, the producer, calls everything here. An operation may call Run, Copy and Flush too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "kestrane/src/gpu/context.h"

namespace kestrane {

class RecordQueue {
 public:
  using Function = void (*)(void* data, gpu::Context& context);

  struct Stats {
    uint64_t batches_submitted = 0;
    uint64_t operations_submitted = 0;
    uint64_t flush_waits = 0;      // WaitIdle calls that had to wait.
    uint64_t producer_stalls = 0;  // Submit calls that found the queue full.
    double flush_wait_ms = 0;
    uint64_t thread_waits = 0;  // Times the record thread ran out of work.
  };

  // Flushes, and records nothing while it lives. Sections nest; on the record thread they do
  // nothing.
  class DirectSection {
   public:
    explicit DirectSection(RecordQueue& queue);
    DirectSection(const DirectSection&) = delete;
    DirectSection& operator=(const DirectSection&) = delete;
    ~DirectSection();

   private:
    RecordQueue& queue_;
  };

  explicit RecordQueue(gpu::Context& context);
  // Runs what is still recorded.
  ~RecordQueue();

  // For use inside an operation or a direct section, after Flush, or while not Recording.
  gpu::Context& context() const { return context_; }

  // Whether the calling thread's work is recorded for later. Never so on the record thread.
  bool Recording() const {
    return !on_record_thread_ && direct_depth_ == 0 && (threaded() || delay_ != 0);
  }
  bool threaded() const { return thread_.joinable(); }
  static bool OnRecordThread() { return on_record_thread_; }

  // Runs `operation(context)` now, or records it. Capture by value; whatever a plain pointer names
  // must live until the next Flush, so capture a gpu::Ref where that is not certain.
  template <typename Operation>
  void Run(Operation&& operation);

  // While Recording: appends an operation whose `data` came from Allocate.
  void Record(Function function, void* data) { current_->operations.push_back({function, data}); }
  // Memory that is good until the current batch has run. `alignment` is a power of two.
  void* Allocate(size_t size, size_t alignment);
  // Allocate while Recording; otherwise scratch memory, good until the next AllocateLocal or Copy.
  void* AllocateLocal(size_t size, size_t alignment);
  // A 16-byte aligned copy, in memory from AllocateLocal.
  void* Copy(const void* source, size_t size);

  // Called after each renderer command; hands the batch on, or runs it, when it is due.
  void EndCommand();
  // Hands the current batch to the record thread, which must be running. Waits while six are
  // queued.
  void Submit();
  // Submit, if the record thread runs.
  void SubmitNow();
  // Returns when the record thread has run every submitted batch.
  void WaitIdle();
  // Returns when every recorded operation has run.
  void Flush();

  void SetThreaded(bool on);
  // From any thread, once the producer has stopped for good, for a process that is about to be
  // ended at once: the record thread finishes the batch under way, runs no other, and ends. False
  // when that batch still runs at `deadline`; then nothing here may be destroyed.
  [[nodiscard]] bool Halt(std::chrono::steady_clock::time_point deadline);
  // Without the record thread, recorded operations run every `commands` commands; 0 records
  // nothing.
  void SetDelay(uint32_t commands);

  // Returns the counts since the last call.
  Stats TakeStats();
  // The record thread's time-stamp counter cycles; 0 when it does not run.
  uint64_t ThreadCycles();

 private:
  struct Batch {
    struct Operation {
      Function function;
      void* data;
    };
    struct Chunk {
      std::vector<std::byte> memory;
      size_t used = 0;
    };

    // Leaves the batch empty, with its memory kept.
    void Run(gpu::Context& context);

    std::vector<Operation> operations;
    std::vector<Chunk> chunks;
    size_t chunk_index = 0;
  };

  void RunPending();
  void RunThread();

  static inline constinit thread_local bool on_record_thread_ = false;

  gpu::Context& context_;

  // The producer's own.
  uint32_t delay_ = 0;
  uint32_t command_count_ = 0;
  int32_t direct_depth_ = 0;
  bool running_ = false;
  std::unique_ptr<Batch> current_;
  std::vector<std::byte> scratch_;
  std::thread thread_;

  std::vector<std::byte> thread_scratch_;  // The record thread's own.

  std::mutex mutex_;  // Guards the rest.
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::vector<std::unique_ptr<Batch>> queue_;  // Oldest first.
  std::vector<std::unique_ptr<Batch>> free_batches_;
  bool busy_ = false;
  bool stop_ = false;
  bool halted_ = false;
  Stats stats_;
};

template <typename Operation>
void RecordQueue::Run(Operation&& operation) {
  if (!Recording()) {
    operation(context_);
    return;
  }
  using Stored = std::decay_t<Operation>;
  const auto run = [](void* data, gpu::Context& context) {
    Stored& stored = *static_cast<Stored*>(data);
    stored(context);
    stored.~Stored();
  };
  void* memory = Allocate(sizeof(Stored), alignof(Stored));
  Record(run, new (memory) Stored(std::forward<Operation>(operation)));
}

}  // namespace kestrane
