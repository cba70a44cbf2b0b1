// How soon an idle job worker starts a queued job, and what the idle workers cost.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <thread>
#include <vector>

#include "benchmarks/harness.h"
#include "src/hooks/clock.h"
#include "standin/title/jobs.h"
#include "tests/support/runtime/guest_machine.h"
#include "tests/support/runtime/scoped_flag.h"

namespace {

using namespace std::chrono_literals;
using halvorn::Clock;
using halvorn::Seconds;
using Job = std::function<void()>;

double MedianLatency(const std::function<void(Job)>& queue) {
  // Static, so that the job can store into it without capturing anything; atomic, since a worker
  // writes it while this thread polls.
  static std::atomic<Clock::time_point> started;
  std::vector<double> latencies(1000);
  for (double& latency : latencies) {
    // Lets the worker go back to waiting, so that each sample includes waking it.
    std::this_thread::sleep_for(400us);
    // The start time of the previous job is earlier than this one, so the loop below can't mistake
    // it for the new job's.
    const Clock::time_point queued = Clock::now();
    queue([] { started = Clock::now(); });
    while (started.load() < queued) std::this_thread::sleep_for(100us);
    latency = Seconds(started.load() - queued).count();
  }
  std::ranges::sort(latencies);
  return latencies[latencies.size() / 2];
}

double ConditionVariableLatency() {
  std::mutex mutex;
  std::condition_variable queued;
  Job waiting;
  bool done = false;
  const std::jthread worker([&] {
    std::unique_lock lock(mutex);
    while (!done) {
      // The predicate also covers a job queued before the worker began to wait, for which the
      // notification is already gone.
      queued.wait(lock, [&] { return waiting != nullptr; });
      // Empties the slot before the job runs. The lock stays held meanwhile, so `done` is written
      // and read under the mutex.
      std::exchange(waiting, {})();
    }
  });
  const auto queue = [&](Job job) {
    {
      const std::lock_guard lock(mutex);
      waiting = std::move(job);
    }
    queued.notify_one();
  };
  const double latency = MedianLatency(queue);
  // Ends the worker's loop. The jthread joins on return, before the mutex and the slot it uses are
  // destroyed, and would wait forever without this job.
  queue([&] { done = true; });
  return latency;
}

// Processor seconds for each worker in one idle second.
double IdleCost() {
  // Counts the processor time of the whole process, so the sleep itself adds next to nothing.
  const std::clock_t start = std::clock();
  std::this_thread::sleep_for(1s);
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / sample::Jobs::kWorkers;
}

}  // namespace

int main() {
  const double baseline = ConditionVariableLatency();
  test::GuestMachine machine(sample::JobFunctions());
  sample::Jobs jobs(machine.context());
  benchmarks::Report("job_wake", MedianLatency([&](Job job) { jobs.Queue(std::move(job)); }),
                     baseline, 2);

  // Taken before the flag below changes how workers wait. Against one whole core, the limit of
  // 0.05 allows each worker 50 ms of processor time in the idle second.
  const double idle = IdleCost();
  constexpr double kWholeCore = 1, kLargestIdleShare = 0.05;
  benchmarks::Report("job_idle", idle, kWholeCore, kLargestIdleShare);
  const test::ScopedFlag busy_wait("halvorn_wait_sleep_us", "0");
  benchmarks::Report("job_idle_against_spin", idle, IdleCost(), std::nullopt);
}
