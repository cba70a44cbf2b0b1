// Play times and dates as the player reads them. Instants are seconds since 1970, UTC, and are
// shown in the local time zone.

#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "launcher/text/texts.h"

namespace launcher {

// "0 h", "59 min", "1.5 h" or "10 h", with the language's decimal sign.
std::string FormatPlayTime(const Texts& texts, int64_t seconds);

// The date in the language's order; empty before 1970 or when it cannot be converted.
std::string FormatDate(int64_t time, Language language);

// "today", "yesterday" or the date.
std::string FormatDaysAgo(const Texts& texts, int64_t time, int64_t now = std::time(nullptr));

// How many local midnights lie between the two instants; negative when `time` is on a later day.
// Nothing when either cannot be converted.
std::optional<int> CalendarDaysAgo(int64_t time, int64_t now);

}  // namespace launcher
