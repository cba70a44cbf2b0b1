// The render thread's wait for the vertical blank before the game's vertical-blank callback has
// ever run. A program of its own: once that callback has run, which every test that calls each
// hook makes it do, the wait blocks on its signal for the rest of the process.
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "tests/src/hooks/hook_test.h"

namespace halvorn {
namespace {

using std::chrono::microseconds, std::chrono::milliseconds, std::chrono::nanoseconds;

// While it lives, the hooks' sleeps only note how long they would have slept.
class NotedSleeps {
 public:
  NotedSleeps() {
    sleep_sink = [](microseconds duration) { noted_.push_back(duration); };
  }
  ~NotedSleeps() { sleep_sink = &qor::thread::PreciseSleep; }

  std::vector<microseconds> Take() { return std::exchange(noted_, {}); }

 private:
  static inline std::vector<microseconds> noted_;
};

using VblankSleepTest = HookTest;

// The wait predicts the blank from the last count that it saw change, and sleeps until shortly
// before it: by min(period / 2, 2 ms), and for one period at most.
TEST_F(VblankSleepTest, UntilItsCallbackRunsTheWaitSleepsUntilShortlyBeforeThePredictedBlank) {
  constexpr nanoseconds k60HzPeriod(16'666'666);
  struct Case {
    const char* what;
    uint64_t ahead;          // Vertical blanks from the last one seen to the target.
    nanoseconds after_edge;  // Since that blank was seen.
    std::optional<microseconds> sleep;  // None when the wait only slices.
    const char* hz = "60";
    const char* vsync = "true";
    nanoseconds gap = microseconds(100);  // Between the polls that saw the count change.
  };
  const Case cases[] = {
      {"the next blank, just seen", 1, {}, microseconds(14'666)},
      {"the next blank, 8 ms on", 1, milliseconds(8), microseconds(6'666)},
      {"at 120 Hz", 1, {}, microseconds(6'333), "120"},
      {"below 24 Hz, as at 24", 1, {}, microseconds(39'666), "20"},
      {"above 1000 Hz, a period of 1 ms, woken half of it early", 1, {}, microseconds(500),
       "2000"},
      {"two blanks ahead: one period at most", 2, {}, microseconds(16'666)},
      {"four blanks ahead", 4, {}, microseconds(16'666)},
      {"five blanks ahead", 5, {}, std::nullopt},
      {"just more than 1 ms to sleep", 1, k60HzPeriod - nanoseconds(3'000'001),
       microseconds(1'000)},
      {"1 ms to sleep: too near the blank", 1, k60HzPeriod - milliseconds(3), std::nullopt},
      {"a blank seen 8 periods ago", 1, 8 * k60HzPeriod, std::nullopt},
      {"without V-Sync", 1, {}, std::nullopt, "60", "false"},
      {"a count that changed half a millisecond after the poll before is no blank seen", 1, {},
       std::nullopt, "60", "true", microseconds(500)},
  };
  ManualClock clock;
  NotedSleeps sleeps;
  const auto poll = [&](uint64_t seen, uint64_t target) {
    c.r3.u64 = seen;
    c.r11.u64 = target;
    Run("HalvornVblankSleepHook");
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const test::ScopedFlag hz("video_mode_refresh_rate", row.hz), vsync("vsync", row.vsync);
    // On a thread of its own the wait knows of no blank yet, and its first slice only spins: a
    // sleep is the prediction's.
    std::thread render_thread([&] {
      poll(10, 10);
      clock.Advance(row.gap);
      poll(11, 11);
      clock.Advance(row.after_edge);
      EXPECT_TRUE(sleeps.Take().empty()) << "a count at its target ends the wait at once";
      poll(11, 11 + row.ahead);
    });
    render_thread.join();
    const std::vector<microseconds> slept = sleeps.Take();
    if (row.sleep) {
      EXPECT_EQ(slept, std::vector{*row.sleep});
    } else {
      EXPECT_TRUE(slept.empty()) << "slept " << slept.front().count() << " us";
    }
  }
}

}  // namespace
}  // namespace halvorn
