// The render thread's wait for the vertical blank before the game's vertical-blank callback has
// ever run. A program of its own: once that callback has run, which every test that calls each
// hook makes it do, the wait blocks on its signal for the rest of the process.
#include <algorithm>
#include <chrono>
#include <optional>

#include "tests/src/hooks/hook_test.h"

namespace halvorn {
namespace {

using VblankSleepTest = HookTest;

// The wait predicts the blank from the last count that it saw change, and sleeps until shortly
// before it.
TEST_F(VblankSleepTest, UntilItsCallbackRunsTheWaitSleepsUntilShortlyBeforeThePredictedBlank) {
  using std::chrono::milliseconds, std::chrono::microseconds, std::chrono::nanoseconds;
  constexpr nanoseconds k60HzPeriod(16'666'666);
  struct Case {
    const char* what;
    uint64_t ahead;          // Vertical blanks from the last one seen to the target.
    nanoseconds after_edge;  // Since that blank was seen.
    nanoseconds least;       // The sleep; 0 when the wait only slices.
    std::optional<nanoseconds> most = std::nullopt;
    const char* hz = "60";
    const char* vsync = "true";
  };
  const Case cases[] = {
      {"the next blank, just seen", 1, {}, k60HzPeriod - milliseconds(2)},
      // These two sleep less than the first: their bounds leave room for a sleep that overshoots
      // by a few milliseconds, as under Wine.
      {"the next blank, 8 ms on", 1, milliseconds(8), k60HzPeriod - milliseconds(10),
       milliseconds(12)},
      {"at 120 Hz", 1, {}, nanoseconds(8'333'333) - milliseconds(2), milliseconds(12), "120"},
      {"two blanks ahead: one period at most", 2, {}, k60HzPeriod},
      {"too near the blank", 1, k60HzPeriod - microseconds(2500), {}},
      {"five blanks ahead", 5, {}, {}},
      {"a blank seen 8 periods ago", 1, 8 * k60HzPeriod, {}},
      {"without V-Sync", 1, {}, {}, std::nullopt, "60", "false"},
  };
  ManualClock clock;
  uint64_t count = 0;
  // The time one poll takes, after a blank seen `after_edge` before.
  const auto poll = [&](const Case& row) {
    count += 10;
    const auto poll_once = [&](uint64_t seen, uint64_t target) {
      c.r3.u64 = seen;
      c.r11.u64 = target;
      const auto start = std::chrono::steady_clock::now();
      Run("HalvornVblankSleepHook");
      return std::chrono::steady_clock::now() - start;
    };
    clock.Advance(std::chrono::hours(1));  // Whatever was seen before is long past.
    poll_once(count, count);
    clock.Advance(microseconds(100));  // The count changed within half a millisecond: a blank.
    poll_once(count + 1, count + 1);
    clock.Advance(row.after_edge);
    return poll_once(count + 1, count + 1 + row.ahead);
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const test::ScopedFlag hz("video_mode_refresh_rate", row.hz), vsync("vsync", row.vsync);
    std::chrono::steady_clock::duration quickest = std::chrono::hours(1);
    for (int round = 0; round < 3; ++round) {
      const auto took = poll(row);
      EXPECT_GE(took, row.least);
      quickest = std::min(quickest, took);
    }
    // A slice spins or sleeps 200 us; these are the quickest of a few polls, on a busy machine.
    if (row.least == nanoseconds::zero()) {
      EXPECT_LT(quickest, milliseconds(5)) << "only a slice";
    }
    if (row.most) {
      EXPECT_LT(quickest, *row.most);
    }
  }
}

}  // namespace
}  // namespace halvorn
