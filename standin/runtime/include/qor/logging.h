// Writing to the log, from any thread:
//
//   QOR_LOG_INFO("[kestrane] {} pipelines", count);     // The "core" category: our own code.
//   QOR_GPU_LOG_ERROR("Unknown format {}", format);     // The "gpu" category: the SDK's graphics.
//
// The arguments of a message that its category's level filters out are not evaluated. Setting the
// log up is qor/logging_setup.h.
#pragma once

#include <fmt/core.h>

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
LogCategoryId CoreLogCategory();
LogCategoryId GpuLogCategory();

// Null for an id that was never handed out.
spdlog::logger* GetLoggerRaw(LogCategoryId category);

bool ShouldLog(LogCategoryId category, LogLevel level);
void FlushLogging();

struct LogSource {
  const char* file;
  int line;
  const char* function;
};

void WriteLogFormatted(LogCategoryId category, LogLevel level, const LogSource& source,
                       fmt::string_view format, fmt::format_args arguments);

template <typename... Args>
void WriteLog(LogCategoryId category, LogLevel level, const LogSource& source,
              fmt::format_string<Args...> format, Args&&... arguments) {
  WriteLogFormatted(category, level, source, format, fmt::make_format_args(arguments...));
}

}  // namespace qor

#define QOR_LOG(category, level, ...)                                                \
  do {                                                                               \
    if (::qor::ShouldLog(category, level)) {                                         \
      ::qor::WriteLog(category, level, {__FILE__, __LINE__, __func__}, __VA_ARGS__); \
    }                                                                                \
  } while (false)

#define QOR_LOG_TRACE(...) QOR_LOG(::qor::CoreLogCategory(), ::qor::LogLevel::kTrace, __VA_ARGS__)
#define QOR_LOG_DEBUG(...) QOR_LOG(::qor::CoreLogCategory(), ::qor::LogLevel::kDebug, __VA_ARGS__)
#define QOR_LOG_INFO(...) QOR_LOG(::qor::CoreLogCategory(), ::qor::LogLevel::kInfo, __VA_ARGS__)
#define QOR_LOG_WARN(...) QOR_LOG(::qor::CoreLogCategory(), ::qor::LogLevel::kWarn, __VA_ARGS__)
#define QOR_LOG_ERROR(...) QOR_LOG(::qor::CoreLogCategory(), ::qor::LogLevel::kError, __VA_ARGS__)

#define QOR_GPU_LOG(level, ...) \
  QOR_LOG(::qor::GpuLogCategory(), ::qor::LogLevel::level, __VA_ARGS__)
#define QOR_GPU_LOG_TRACE(...) QOR_GPU_LOG(kTrace, __VA_ARGS__)
#define QOR_GPU_LOG_DEBUG(...) QOR_GPU_LOG(kDebug, __VA_ARGS__)
#define QOR_GPU_LOG_INFO(...) QOR_GPU_LOG(kInfo, __VA_ARGS__)
#define QOR_GPU_LOG_WARN(...) QOR_GPU_LOG(kWarn, __VA_ARGS__)
#define QOR_GPU_LOG_ERROR(...) QOR_GPU_LOG(kError, __VA_ARGS__)
