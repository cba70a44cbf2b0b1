// A few threads that help the renderer compare guest memory pages. The caller works on its own job
// too, so a pool without threads costs nothing. One thread posts all jobs.

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrane {

class MemoryCheckPool {
 public:
  using Job = std::function<void(uint32_t begin, uint32_t end)>;

  // How many threads to have; a negative `requested` leaves it to the processor's size.
  static uint32_t ThreadCountFor(int32_t requested, uint32_t hardware_threads);

  explicit MemoryCheckPool(uint32_t thread_count);
  ~MemoryCheckPool();

  // Runs `job` over [0, total), `chunk` items at a time, and returns when all are done.
  void ParallelFor(uint32_t total, uint32_t chunk, const Job& job);

 private:
  struct Work {
    const Job* job = nullptr;  // Null between jobs.
    uint32_t total = 0;
    uint32_t chunk = 1;
  };

  void RunWorker();
  void RunChunks(Work work);

  std::mutex mutex_;
  std::condition_variable work_posted_;
  std::condition_variable workers_done_;
  Work work_;
  uint64_t job_number_ = 0;
  uint32_t busy_workers_ = 0;
  bool stop_ = false;
  std::atomic<uint32_t> next_item_ = 0;
  std::vector<std::jthread> threads_;
};

}  // namespace kestrane
