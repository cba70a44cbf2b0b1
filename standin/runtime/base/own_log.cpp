// The stand-in's own log lines, written through the runtime's loggers.
#include "standin/runtime/base/own_log.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace qor::standin {

LogCategoryId CoreCategory() {
  // Registered on first use; later calls return the stored id without taking the logging mutex.
  static const LogCategoryId id = RegisterLogCategory("core");
  return id;
}

LogCategoryId GpuCategory() {
  static const LogCategoryId id = RegisterLogCategory("gpu");
  return id;
}

bool ShouldLog(LogCategoryId category, LogLevel level) {
  const spdlog::logger* logger = GetLoggerRaw(category);
  // Without a logger, as when the category table was full, nothing is logged.
  return logger && logger->should_log(spdlog::level::level_enum(level));
}

void WriteLogFormatted(LogCategoryId category, LogLevel level, const LogSource& source,
                       fmt::string_view format, fmt::format_args arguments) {
  spdlog::logger* logger = GetLoggerRaw(category);
  if (!logger) return;
  fmt::memory_buffer text;
  fmt::vformat_to(fmt::appender(text), format, arguments);
  // The finished text goes in as a plain string view, so braces that came from an argument are not
  // read as format fields again.
  logger->log({source.file, source.line, source.function}, spdlog::level::level_enum(level),
              spdlog::string_view_t(text.data(), text.size()));
}

}  // namespace qor::standin
