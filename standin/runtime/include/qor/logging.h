// The runtime's loggers, one for each category. Setting the log up is qor/logging_setup.h.
#pragma once

#include <cstdint>

#include "qor/export.h"

namespace spdlog {
class logger;
}

namespace qor {

// The values are spdlog's.
enum class LogLevel : int32_t { kTrace, kDebug, kInfo, kWarn, kError, kCritical, kOff };

using LogCategoryId = uint16_t;

// The same name always gives the same id.
QOR_API LogCategoryId RegisterLogCategory(const char* name);

// Null for an id that was never handed out.
QOR_API spdlog::logger* GetLoggerRaw(LogCategoryId category);

QOR_API void FlushLogging();

}  // namespace qor
