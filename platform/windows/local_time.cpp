/*
 * Converts seconds since 1970 to local calendar time, or nothing when localtime_s rejects them.
 */
#include "platform/local_time.h"

#include <time.h>

namespace platform {

std::optional<std::tm> ToLocalTime(int64_t time) {
  const time_t seconds = time;
  std::tm local{};
  if (localtime_s(&local, &seconds) != 0) return std::nullopt;
  return local;
}

}  // namespace platform
