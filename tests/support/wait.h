#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace test {

// When every wait gives up at once: a minute before CTest ends the program, after the
// HALVORN_TEST_SECONDS that it sets, so that however many waits fail, each is reported and the
// program still ends by itself. Never, when run without it.
inline const std::chrono::steady_clock::time_point kWaitsEnd = [] {
  constexpr int kKeptSeconds = 60;
  const char* seconds = std::getenv("HALVORN_TEST_SECONDS");
  const int limit = seconds ? std::atoi(seconds) : 0;
  return limit > kKeptSeconds
             ? std::chrono::steady_clock::now() + std::chrono::seconds(limit - kKeptSeconds)
             : std::chrono::steady_clock::time_point::max();
}();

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
