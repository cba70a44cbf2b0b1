// The runtime's clock.
#pragma once

#include <cstdint>

namespace qor::chrono {

struct Clock {
  // Milliseconds of a clock that never goes back.
  static uint64_t QueryHostUptimeMillis();
};

}  // namespace qor::chrono
