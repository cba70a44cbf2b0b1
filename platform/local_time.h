#pragma once

// The calendar in the system's time zone. Times are Unix seconds. Any thread may call.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace platform {

int64_t UnixNow();

// Nothing for a time that the system cannot convert.
std::optional<std::tm> ToLocalTime(int64_t time);

// `format` is strftime's. Empty for a time that the system cannot convert.
std::string FormatLocalTime(int64_t time, const char* format);

}  // namespace platform
