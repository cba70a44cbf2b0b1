// Writing to the log from the stand-in's own code, from any thread:
//
//   QOR_LOG_INFO("{} bytes", size);            // The "core" category.
//   QOR_GPU_LOG_ERROR("Unknown format {}", f);  // The "gpu" category.
//
// The arguments of a message that its category's level filters out are not evaluated.
#pragma once

#include <fmt/core.h>

#include "qor/logging.h"

namespace qor::standin {

LogCategoryId CoreCategory();
LogCategoryId GpuCategory();

// QOR_LOG asks this first, so a filtered message costs a level check and no formatting.
bool ShouldLog(LogCategoryId category, LogLevel level);

// Holds bare pointers and copies no text. QOR_LOG fills it from __FILE__ and __func__, which last
// as long as the program.
struct LogSource {
  const char* file;
  int line;
  const char* function;
};

// Takes the arguments with their types erased, so the formatting code exists once and not for each
// combination of argument types.
void WriteLogFormatted(LogCategoryId category, LogLevel level, const LogSource& source,
                       fmt::string_view format, fmt::format_args arguments);

// The format_string parameter ties the format to the argument types, so in C++20 a mismatch in a
// literal fails to compile.
template <typename... Args>
void WriteLog(LogCategoryId category, LogLevel level, const LogSource& source,
              fmt::format_string<Args...> format, Args&&... arguments) {
  // The packed arguments only refer to the originals. That holds here because the text is complete
  // before this call returns.
  WriteLogFormatted(category, level, source, format, fmt::make_format_args(arguments...));
}

}  // namespace qor::standin

// The loop makes the macro a single statement, so it works in an if without braces that has an
// else. `category` and `level` are evaluated twice when the message passes, so they should have no
// side effects. The source is that of the line using the macro.
#define QOR_LOG(category, level, ...)                                                         \
  do {                                                                                        \
    if (::qor::standin::ShouldLog(category, level)) {                                         \
      ::qor::standin::WriteLog(category, level, {__FILE__, __LINE__, __func__}, __VA_ARGS__); \
    }                                                                                         \
  } while (false)

// `level` is the bare enumerator name: QOR_LOG_WARN passes kWarn, which becomes LogLevel::kWarn.
#define QOR_CORE_LOG(level, ...) \
  QOR_LOG(::qor::standin::CoreCategory(), ::qor::LogLevel::level, __VA_ARGS__)
#define QOR_LOG_TRACE(...) QOR_CORE_LOG(kTrace, __VA_ARGS__)
#define QOR_LOG_DEBUG(...) QOR_CORE_LOG(kDebug, __VA_ARGS__)
#define QOR_LOG_INFO(...) QOR_CORE_LOG(kInfo, __VA_ARGS__)
#define QOR_LOG_WARN(...) QOR_CORE_LOG(kWarn, __VA_ARGS__)
#define QOR_LOG_ERROR(...) QOR_CORE_LOG(kError, __VA_ARGS__)

// Same as QOR_CORE_LOG, but filtered by the level of the "gpu" category.
#define QOR_GPU_LOG(level, ...) \
  QOR_LOG(::qor::standin::GpuCategory(), ::qor::LogLevel::level, __VA_ARGS__)
#define QOR_GPU_LOG_TRACE(...) QOR_GPU_LOG(kTrace, __VA_ARGS__)
#define QOR_GPU_LOG_DEBUG(...) QOR_GPU_LOG(kDebug, __VA_ARGS__)
#define QOR_GPU_LOG_INFO(...) QOR_GPU_LOG(kInfo, __VA_ARGS__)
#define QOR_GPU_LOG_WARN(...) QOR_GPU_LOG(kWarn, __VA_ARGS__)
#define QOR_GPU_LOG_ERROR(...) QOR_GPU_LOG(kError, __VA_ARGS__)
