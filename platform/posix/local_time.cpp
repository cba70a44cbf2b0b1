#include "platform/local_time.h"

#include <time.h>

namespace platform {

std::optional<std::tm> ToLocalTime(int64_t time) {
  // Unlike mktime, localtime_r need not notice a changed time zone, and the two must agree.
  tzset();
  const time_t seconds = time;
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return std::nullopt;
  return local;
}

}  // namespace platform
