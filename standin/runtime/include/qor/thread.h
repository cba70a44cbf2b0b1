// The runtime's services for host threads.
#pragma once

#include <chrono>
#include <mutex>
#include <string_view>

#include "qor/export.h"

namespace qor::thread {

// The one lock around write watches and everything that their callbacks touch.
struct QOR_API global_critical_region {
  static std::recursive_mutex& mutex();
};

QOR_API void set_current_thread_name(std::string_view name);

// Sleeps on the host's finest timer.
QOR_API void PreciseSleep(std::chrono::microseconds duration);

}  // namespace qor::thread
