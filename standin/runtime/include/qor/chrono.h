// The runtime's clock.
#pragma once

#include <cstdint>

#include "qor/export.h"

namespace qor::chrono {

struct QOR_API Clock {
  // Milliseconds of a clock that never goes back.
  static uint64_t QueryHostUptimeMillis();
};

}  // namespace qor::chrono
