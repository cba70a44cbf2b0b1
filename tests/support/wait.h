#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace test {

// How many seconds of CTest's limit, which CTest tells the program as HALVORN_TEST_SECONDS, are
// kept back: every wait gives up with this much left, so that however many waits fail, each is
// reported; and the watchdog (watchdog.cpp) ends a program still running with this much left, after
// the waits, so that the program ends by itself, naming its test, before CTest ends it.
inline constexpr int kWaitsKeptSeconds = 60;
inline constexpr int kWatchdogKeptSeconds = 30;
static_assert(kWatchdogKeptSeconds < kWaitsKeptSeconds);

// When the program will have `kept_seconds` of CTest's limit left, counted from now; never, when
// run without HALVORN_TEST_SECONDS or with no more than that.
inline std::chrono::steady_clock::time_point TestTimeLeft(int kept_seconds) {
  const char* seconds = std::getenv("HALVORN_TEST_SECONDS");
  const int limit = seconds ? std::atoi(seconds) : 0;
  return limit > kept_seconds
             ? std::chrono::steady_clock::now() + std::chrono::seconds(limit - kept_seconds)
             : std::chrono::steady_clock::time_point::max();
}

// When every wait gives up at once.
inline const std::chrono::steady_clock::time_point kWaitsEnd = TestTimeLeft(kWaitsKeptSeconds);

// Whether the condition comes true. The limit only ends a failing test, so it is generous. Past
// kWaitsEnd it asks the condition once and waits no more, so it cannot show that something does
// not happen.
template <typename Condition>
[[nodiscard]] bool Eventually(Condition condition,
                              std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::min(std::chrono::steady_clock::now() + limit, kWaitsEnd);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace test
