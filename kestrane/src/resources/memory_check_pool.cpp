/*
 * Shares a range of items between the calling thread and a fixed set of workers. ParallelFor posts
 * one job under the mutex, everyone claims chunks from next_item_, and the call returns when no
 * worker is busy. There is room for one job, so calls must not overlap.
 */
#include "kestrane/src/resources/memory_check_pool.h"

#include <algorithm>
#include <string>

#include "platform/threads.h"

namespace kestrane {

uint32_t MemoryCheckPool::ThreadCountFor(int32_t requested, uint32_t hardware_threads) {
  constexpr int32_t kMaxThreads = 8;
  constexpr int32_t kMaxAutomaticThreads = 3;
  if (requested >= 0) return std::min(requested, kMaxThreads);
  // A quarter of the processor, the renderer's own thread included.
  return std::clamp(static_cast<int32_t>(hardware_threads / 4) - 1, 0, kMaxAutomaticThreads);
}

MemoryCheckPool::MemoryCheckPool(uint32_t thread_count) {
  for (uint32_t i = 0; i < thread_count; ++i) {
    threads_.emplace_back([this, i] {
      platform::SetThreadName("Kestrane memory checks " + std::to_string(i));
      RunWorker();
    });
  }
}

MemoryCheckPool::~MemoryCheckPool() {
  const std::lock_guard lock(mutex_);
  stop_ = true;
  work_posted_.notify_all();
}

void MemoryCheckPool::ParallelFor(uint32_t total, uint32_t chunk, const Job& job) {
  if (threads_.empty()) return job(0, total);
  const Work work{&job, total, chunk};
  {
    const std::lock_guard lock(mutex_);
    work_ = work;
    next_item_ = 0;
    ++job_number_;
  }
  work_posted_.notify_all();
  RunChunks(work);

  // A worker that wakes from here on finds no job; one that woke earlier is waited for.
  std::unique_lock lock(mutex_);
  work_ = {};
  workers_done_.wait(lock, [&] { return busy_workers_ == 0; });
}

void MemoryCheckPool::RunWorker() {
  uint64_t last_job = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    // The job number keeps a worker that has finished from taking the same job again before work_
    // is cleared.
    work_posted_.wait(lock, [&] { return stop_ || (work_.job && job_number_ != last_job); });
    if (stop_) return;
    last_job = job_number_;
    const Work work = work_;
    // Counted under the lock that work_ was read under, so ParallelFor cannot miss this worker and
    // return while its job is in use.
    ++busy_workers_;
    lock.unlock();
    RunChunks(work);
    lock.lock();
    if (--busy_workers_ == 0) workers_done_.notify_one();
  }
}

void MemoryCheckPool::RunChunks(Work work) {
  // For 50 items in chunks of 8 the last claim is 48 to 50; the next gets 56 and ends the loop.
  for (uint32_t begin; (begin = next_item_.fetch_add(work.chunk)) < work.total;) {
    (*work.job)(begin, std::min(begin + work.chunk, work.total));
  }
}

}  // namespace kestrane
