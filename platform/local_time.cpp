/*
 * Reads the system clock and formats Unix times through ToLocalTime and strftime.
 */
#include "platform/local_time.h"

#include <array>
#include <chrono>

namespace platform {

int64_t UnixNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::floor<std::chrono::seconds>(now).count();
}

std::string FormatLocalTime(int64_t time, const char* format) {
  const auto local = ToLocalTime(time);
  if (!local) return {};
  std::array<char, 128> text;
  // A result that does not fit in 128 bytes gives length 0, hence empty text.
  return {text.data(), std::strftime(text.data(), text.size(), format, &*local)};
}

}  // namespace platform
