// How late the game's polling wait sees a 240 Hz vertical blank, against a sleep to a deadline. The
// blank runs on the SDK's timer as the game's settings file has it, with 700 microseconds of
// spinning before each tick.
#include <algorithm>
#include <thread>
#include <vector>

#include "benchmarks/harness.h"
#include "qor/system/vblank_ticker.h"
#include "src/hooks/clock.h"
#include "standin/title/timing.h"
#include "tests/support/runtime/guest_machine.h"
#include "tests/support/runtime/scoped_flag.h"

namespace {

using halvorn::Clock;
using halvorn::Seconds;

constexpr std::chrono::nanoseconds kPeriod(1'000'000'000 / 240);
constexpr int kBlanks = 1200;
// A stall moves the ticks for good, so each short run of them is measured from its own best.
constexpr int kBlanksInRun = 24;

// The 99th percentile.
double Lateness(const std::function<void()>& wait_for_next) {
  std::vector<double> all;
  while (all.size() < kBlanks) {
    std::vector<double> run;
    for (int blank = 0; blank < kBlanksInRun; ++blank) {
      wait_for_next();
      run.push_back(Seconds(Clock::now().time_since_epoch() - blank * kPeriod).count());
    }
    const double best = std::ranges::min(run);
    for (const double time : run) all.push_back(time - best);
  }
  std::ranges::sort(all);
  return all[all.size() * 99 / 100];
}

}  // namespace

int main() {
  Clock::time_point deadline = Clock::now();
  const double baseline = Lateness([&] {
    deadline = std::max(deadline + kPeriod, Clock::now());
    std::this_thread::sleep_until(deadline);
  });

  const test::ScopedFlag rate("video_mode_refresh_rate", "240");
  const test::ScopedFlag spin("vblank_timer_spin_us", "700");  // As halvorn.toml sets it.
  test::GuestMachine machine(sample::kTimingRows);
  sample::Timing timing(machine.context());
  qor::system::kernel_state()->vblank().Start();
  benchmarks::Report("vblank_lateness",
                     Lateness([&] { timing.WaitForVblank(timing.vblanks() + 1); }), baseline, 1.5);
}
