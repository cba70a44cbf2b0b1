// Writing to the runtime's log from the program's own code, from any thread:
//
//   QOR_LOG_INFO("[kestrane] {} pipelines", count);   // The "core" category: our own code.
//   QOR_GPU_LOG_ERROR("Unknown format {}", format);   // The "gpu" category: the SDK's graphics.
//
// A message goes to the category's logger with its source location, and only when the logger
// exists and its level lets the message through; the arguments of a message filtered out are not
// evaluated.
#pragma once

#include <fmt/core.h>
#include <spdlog/logger.h>

#include "qor/logging.h"

namespace qor {

// The category of our own code, registered with the runtime on the first call.
LogCategoryId CoreLogCategory();
// The category of the SDK's graphics code compiled into the program, registered likewise.
LogCategoryId GpuLogCategory();

template <typename... Args>
void WriteLogMessage(spdlog::logger& logger, spdlog::source_loc where,
                     spdlog::level::level_enum level, fmt::format_string<Args...> format,
                     Args&&... arguments) {
  fmt::memory_buffer text;
  fmt::vformat_to(fmt::appender(text), format, fmt::make_format_args(arguments...));
  logger.log(where, level, spdlog::string_view_t(text.data(), text.size()));
}

}  // namespace qor

#define QOR_LOG_AT(category, level, ...)                                                      \
  do {                                                                                        \
    if (::spdlog::logger* qor_logger = ::qor::GetLoggerRaw(category);                         \
        qor_logger && qor_logger->should_log(level)) {                                        \
      ::qor::WriteLogMessage(*qor_logger, ::spdlog::source_loc{__FILE__, __LINE__, __func__}, \
                             level, __VA_ARGS__);                                             \
    }                                                                                         \
  } while (false)

#define QOR_LOG_TRACE(...) QOR_LOG_AT(::qor::CoreLogCategory(), ::spdlog::level::trace, __VA_ARGS__)
#define QOR_LOG_DEBUG(...) QOR_LOG_AT(::qor::CoreLogCategory(), ::spdlog::level::debug, __VA_ARGS__)
#define QOR_LOG_INFO(...) QOR_LOG_AT(::qor::CoreLogCategory(), ::spdlog::level::info, __VA_ARGS__)
#define QOR_LOG_WARN(...) QOR_LOG_AT(::qor::CoreLogCategory(), ::spdlog::level::warn, __VA_ARGS__)
#define QOR_LOG_ERROR(...) QOR_LOG_AT(::qor::CoreLogCategory(), ::spdlog::level::err, __VA_ARGS__)

#define QOR_GPU_LOG_TRACE(...) \
  QOR_LOG_AT(::qor::GpuLogCategory(), ::spdlog::level::trace, __VA_ARGS__)
#define QOR_GPU_LOG_DEBUG(...) \
  QOR_LOG_AT(::qor::GpuLogCategory(), ::spdlog::level::debug, __VA_ARGS__)
#define QOR_GPU_LOG_INFO(...) QOR_LOG_AT(::qor::GpuLogCategory(), ::spdlog::level::info, __VA_ARGS__)
#define QOR_GPU_LOG_WARN(...) QOR_LOG_AT(::qor::GpuLogCategory(), ::spdlog::level::warn, __VA_ARGS__)
#define QOR_GPU_LOG_ERROR(...) QOR_LOG_AT(::qor::GpuLogCategory(), ::spdlog::level::err, __VA_ARGS__)
