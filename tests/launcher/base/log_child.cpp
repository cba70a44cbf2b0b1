// log_child FOLDER ACT: opens a log as a launcher in FOLDER would, logs ACT and acts it out.

#include <chrono>
#include <thread>

#include "launcher/base/log.h"
#include "launcher/base/watchdog.h"
#include "launcher/base/watchdog_checks.h"
#include "platform/process.h"

namespace {

using namespace launcher;
using namespace std::chrono_literals;

// Two stalls, a pause, a hang of 12 s and a slow close, on a clock of our own.
void ShowTheWatchdogABadDay() {
  const auto at = [](auto time) { return WatchdogChecks::Clock::time_point(time); };
  WatchdogChecks checks;
  checks.Check({at(9s)});
  checks.Check({at(13s), at(10s)});
  checks.Check({.now = at(14s), .last_beat = at(10s), .paused = true});
  LogLine("quiet so far");
  checks.Check({at(15s), at(10s)});
  checks.Check({at(16s), at(10s)});
  checks.Check({at(17s), at(16500ms)});
  checks.Check({at(20s), at(16500ms)});
  for (auto now = 25s; now <= 32s; ++now) {
    checks.Check({.now = at(now), .last_beat = at(16500ms), .window_hung = now < 32s});
  }
  for (auto now = 49s; now <= 52s; ++now) {
    checks.Check({.now = at(now), .last_beat = at(40s), .closing_since = at(40s)});
  }
}

}  // namespace

int main() {
  const auto arguments = platform::CommandLineArguments();
  const std::string& act = arguments.at(2);
  OpenLog(platform::PathFromUtf8(arguments.at(1)));
  LogLine("{}", act);

  if (act == "crash") {
    volatile int* volatile nowhere = reinterpret_cast<int*>(0x1000);
    *nowhere = 1;
  } else if (act == "stall") {
    StartWatchdog(nullptr);
    WatchdogBeat();
    for (;;) std::this_thread::sleep_for(1s);
  } else if (act == "bad day") {
    ShowTheWatchdogABadDay();
  }
  return 0;
}
