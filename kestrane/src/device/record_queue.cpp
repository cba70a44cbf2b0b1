/*
 * Collects operations and their data in a batch, then runs the batch on the calling thread or
 * passes it through a bounded queue to the record thread. Batches run one at a time and in order,
 * and a finished one goes back to the producer with its memory, so steady work needs few
 * allocations. The batch being filled belongs to the producer alone; the mutex covers the queue,
 * the free batches, the flags and the counts. Changes of mode flush first, so work recorded in one
 * mode does not overtake work from another.
 */
#include "kestrane/src/device/record_queue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/threads.h"

namespace kestrane {
namespace {

constexpr size_t kChunkSize = size_t{1} << 20;
constexpr size_t kCopyAlignment = 16;

// Small batches let the record thread start early; few of them bound how far it can fall behind.
constexpr uint32_t kCommandsPerBatch = 32;
// Tested only when a command ends, so a batch may exceed it: with 40 operations a command, the
// tenth command brings 400 and submits.
constexpr size_t kOperationsPerBatch = 384;
// With one more batch running and one being filled, at most eight are ever made.
constexpr size_t kMostQueuedBatches = 6;

// The place for `size` bytes in what is left of `memory` after `used`, which it moves on.
void* Carve(std::vector<std::byte>& memory, size_t& used, size_t size, size_t alignment) {
  void* start = memory.data() + used;
  size_t left = memory.size() - used;
  if (!std::align(alignment, size, start, left)) return nullptr;
  // Counts the padding too: with 100 bytes used of an aligned block, 32 bytes at alignment 16
  // start at 112 and leave `used` at 144.
  used = memory.size() - left + size;
  return start;
}

}  // namespace

RecordQueue::DirectSection::DirectSection(RecordQueue& queue) : queue_(queue) {
  // An operation on the record thread has the context already, and direct_depth_ belongs to the
  // producer.
  if (on_record_thread_) return;
  queue_.Flush();
  ++queue_.direct_depth_;
}

RecordQueue::DirectSection::~DirectSection() {
  if (!on_record_thread_) --queue_.direct_depth_;
}

void RecordQueue::Batch::Run(gpu::Context& context) {
  // By index, since an operation may record further ones.
  for (size_t i = 0; i < operations.size(); ++i) {
    // The entry is read before the call, so the operation may append and make the vector move.
    operations[i].function(operations[i].data, context);
  }
  operations.clear();
  for (Chunk& chunk : chunks) chunk.used = 0;
  chunk_index = 0;
}

RecordQueue::RecordQueue(gpu::Context& context)
    : context_(context), current_(std::make_unique<Batch>()) {}

RecordQueue::~RecordQueue() {
  // This runs everything when threaded. The Flush after it is for delayed operations, which
  // SetThreaded leaves alone when no thread runs.
  SetThreaded(false);
  Flush();
}

void* RecordQueue::Allocate(size_t size, size_t alignment) {
  for (Batch& batch = *current_;; ++batch.chunk_index) {
    if (batch.chunk_index == batch.chunks.size()) {
      // Padding is less than `alignment`, so a new chunk fits the request and the loop ends.
      // Growing `chunks` moves the vectors but not their bytes, so earlier pointers stay good.
      batch.chunks.push_back({std::vector<std::byte>(std::max(kChunkSize, size + alignment))});
    }
    Batch::Chunk& chunk = batch.chunks[batch.chunk_index];
    if (void* memory = Carve(chunk.memory, chunk.used, size, alignment)) return memory;
  }
}

void* RecordQueue::AllocateLocal(size_t size, size_t alignment) {
  if (Recording()) return Allocate(size, alignment);
  // Each thread has its own scratch, since both may be here at once. Growing it can move it, which
  // ends the life of the previous result.
  std::vector<std::byte>& scratch = on_record_thread_ ? thread_scratch_ : scratch_;
  scratch.resize(std::max(scratch.size(), size + alignment));
  size_t used = 0;
  return Carve(scratch, used, size, alignment);
}

void* RecordQueue::Copy(const void* source, size_t size) {
  return std::memcpy(AllocateLocal(size, kCopyAlignment), source, size);
}

void RecordQueue::EndCommand() {
  if (threaded()) {
    if (++command_count_ >= kCommandsPerBatch ||
        current_->operations.size() >= kOperationsPerBatch) {
      SubmitNow();
    }
  } else if (delay_ != 0 && ++command_count_ >= delay_) {
    command_count_ = 0;
    RunPending();
  }
}

void RecordQueue::Submit() {
  if (current_->operations.empty()) return;
  std::unique_lock lock(mutex_);
  const auto has_room = [this] { return queue_.size() < kMostQueuedBatches; };
  if (!has_room()) {
    ++stats_.producer_stalls;
    work_done_.wait(lock, has_room);
  }
  ++stats_.batches_submitted;
  stats_.operations_submitted += current_->operations.size();
  queue_.push_back(std::move(current_));

  if (free_batches_.empty()) {
    current_ = std::make_unique<Batch>();
  } else {
    current_ = std::move(free_batches_.back());
    free_batches_.pop_back();
  }
  lock.unlock();
  work_ready_.notify_one();
}

void RecordQueue::SubmitNow() {
  if (on_record_thread_ || !threaded()) return;
  command_count_ = 0;
  Submit();
}

void RecordQueue::WaitIdle() {
  std::unique_lock lock(mutex_);
  const auto idle = [this] { return queue_.empty() && !busy_; };
  if (idle()) return;
  ++stats_.flush_waits;
  const auto start = std::chrono::steady_clock::now();
  work_done_.wait(lock, idle);
  stats_.flush_wait_ms +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void RecordQueue::Flush() {
  if (on_record_thread_) return;
  if (!threaded()) return RunPending();
  Submit();
  WaitIdle();
}

void RecordQueue::RunPending() {
  // An operation that flushes comes back here while its batch runs. A second Run would start again
  // at the first operation; instead the outer loop reaches whatever was added.
  if (std::exchange(running_, true)) return;
  current_->Run(context_);
  running_ = false;
}

void RecordQueue::SetThreaded(bool on) {
  if (on_record_thread_ || on == threaded()) return;
  Flush();
  {
    const std::lock_guard lock(mutex_);
    // Cleared before a start, or a thread started after an earlier stop would end at once.
    stop_ = !on;
  }
  if (on) {
    thread_ = std::thread(&RecordQueue::RunThread, this);
  } else {
    work_ready_.notify_all();
    thread_.join();
  }
}

bool RecordQueue::Halt(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!threaded()) return true;
  // Set under the lock, so no further batch can begin: either one is busy now, or the thread sees
  // the flag before it takes another.
  halted_ = true;
  work_ready_.notify_all();
  if (!work_done_.wait_until(lock, deadline, [this] { return !busy_; })) {
    // The thread goes on using this object, hence the rule that nothing may be destroyed after
    // false.
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

void RecordQueue::SetDelay(uint32_t commands) {
  if (commands == delay_) return;
  Flush();
  delay_ = commands;
}

RecordQueue::Stats RecordQueue::TakeStats() {
  const std::lock_guard lock(mutex_);
  return std::exchange(stats_, {});
}

uint64_t RecordQueue::ThreadCycles() {
  return threaded() ? platform::ThreadCycles(thread_) : 0;
}

void RecordQueue::RunThread() {
  platform::SetThreadName("Kestrane record");
  on_record_thread_ = true;
  std::unique_lock lock(mutex_);
  while (true) {
    if (queue_.empty() && !stop_ && !halted_) {
      ++stats_.thread_waits;
      work_ready_.wait(lock, [this] { return stop_ || halted_ || !queue_.empty(); });
    }
    // A stop still lets queued batches run first; a halt leaves them.
    if (queue_.empty() || halted_) return;
    std::unique_ptr<Batch> batch = std::move(queue_.front());
    queue_.erase(queue_.begin());
    busy_ = true;

    // Unlocked while the batch runs, so that the producer can go on submitting. busy_ tells
    // WaitIdle and Halt that the work is not done although the queue may be empty.
    lock.unlock();
    batch->Run(context_);
    lock.lock();
    free_batches_.push_back(std::move(batch));
    busy_ = false;
    work_done_.notify_all();
  }
}

}  // namespace kestrane
