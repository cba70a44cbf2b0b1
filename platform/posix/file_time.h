/*
 * Converts both ways between timespec, which counts from 1970, and FileTime, which counts units of
 * 100 nanoseconds from its own epoch.
 */
#pragma once

#include <ctime>

#include "platform/files.h"

namespace platform {

inline constexpr long kNanosecondsPerFileTimeUnit = 100;

inline FileTime ToFileTime(const timespec& time) {
  // Nanoseconds short of a whole unit are cut off: 1,250 become 12 units.
  return kFileTimeOfUnixEpoch + time.tv_sec * kFileTimeUnitsPerSecond +
         time.tv_nsec / kNanosecondsPerFileTimeUnit;
}

inline timespec ToTimespec(FileTime time) {
  constexpr time_t kUnixEpochSeconds = kFileTimeOfUnixEpoch / kFileTimeUnitsPerSecond;
  return {static_cast<time_t>(time / kFileTimeUnitsPerSecond) - kUnixEpochSeconds,
          static_cast<long>(time % kFileTimeUnitsPerSecond) * kNanosecondsPerFileTimeUnit};
}

}  // namespace platform
