// The runtime's loggers, one for each category. Setting the log up is qor/logging_setup.h.
#pragma once

#include <cstdint>

namespace spdlog {
class logger;
}

namespace qor {

// The values are spdlog's.
enum class LogLevel : int32_t { kTrace, kDebug, kInfo, kWarn, kError, kCritical, kOff };

using LogCategoryId = uint16_t;

// The same name always gives the same id.
LogCategoryId RegisterLogCategory(const char* name);

// Null for an id that was never handed out.
spdlog::logger* GetLoggerRaw(LogCategoryId category);

void FlushLogging();

}  // namespace qor
