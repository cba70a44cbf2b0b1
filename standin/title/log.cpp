/*
 * Passes the title's lines to the runtime's core logger, and drops them while there is no such
 * logger.
 */
#include "standin/title/log.h"

#include <spdlog/logger.h>

namespace sample {
namespace {

spdlog::logger* CoreLogger() {
  // Registered once, on the first call; the logger is looked up anew each time.
  static const qor::LogCategoryId category = qor::RegisterLogCategory("core");
  return qor::GetLoggerRaw(category);
}

}  // namespace

bool ShouldLog(LogLevel level) {
  const spdlog::logger* logger = CoreLogger();
  return logger && logger->should_log(static_cast<spdlog::level::level_enum>(level));
}

void WriteLog(LogLevel level, std::string_view text) {
  if (spdlog::logger* logger = CoreLogger()) {
    logger->log(static_cast<spdlog::level::level_enum>(level),
                spdlog::string_view_t(text.data(), text.size()));
  }
}

}  // namespace sample
