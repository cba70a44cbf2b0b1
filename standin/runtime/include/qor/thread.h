// The runtime's services for host threads.
#pragma once

#include <chrono>
#include <mutex>
#include <string_view>

namespace qor::thread {

// The one lock around write watches and everything that their callbacks touch.
struct global_critical_region {
  static std::recursive_mutex& mutex();
};

void set_current_thread_name(std::string_view name);

// Sleeps on the host's finest timer.
void PreciseSleep(std::chrono::microseconds duration);

}  // namespace qor::thread
