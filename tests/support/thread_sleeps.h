// What Linux tells of a thread of this process: for a test that must act only once another thread
// has reached a wait, where no sign of its own can say so.
#pragma once

#ifdef __linux__
#include <sys/types.h>

#include <fstream>
#include <string>
#include <string_view>

namespace test {

// How often a thread has gone to sleep of its own accord, and whether it sleeps now.
struct Sleeps {
  bool asleep = false;
  long count = 0;
};

inline Sleeps SleepsOf(pid_t thread) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  Sleeps sleeps;
  constexpr std::string_view kSwitches = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);) {
    // "State:" has an S of its own: the state is the letter after it.
    if (line.starts_with("State:")) sleeps.asleep = line.find("S (sleeping)") != std::string::npos;
    if (line.starts_with(kSwitches)) sleeps.count = std::stol(line.substr(kSwitches.size()));
  }
  return sleeps;
}

}  // namespace test

#endif
