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
  static std::atomic<Clock::time_point> started;
  std::vector<double> latencies(1000);
  for (double& latency : latencies) {
    std::this_thread::sleep_for(400us);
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
  std::condition_variable_any queued;
  Job waiting;
  const std::jthread worker([&](const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    while (queued.wait(lock, stop, [&] { return waiting != nullptr; }))
      std::exchange(waiting, {})();
  });
  return MedianLatency([&](Job job) {
    if (const std::lock_guard lock(mutex); !waiting) waiting = std::move(job);
    queued.notify_one();
  });
}

// Processor seconds for each worker in one idle second.
double IdleCost() {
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

  const double idle = IdleCost();
  const test::ScopedFlag busy_wait("halvorn_wait_sleep_us", "0");
  benchmarks::Report("job_idle", idle, IdleCost(), std::nullopt);
  benchmarks::Require(idle < 0.05, "an idle worker uses under 5 % of a core");
}
