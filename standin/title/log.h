// The title's log lines, written to the runtime's "core" logger from any thread:
//
//   Log(LogLevel::kInfo, "[sample] scene {}", name);
//
// The text is formatted as text.h says, and only when the logger's level lets the line through.
#pragma once

#include <string_view>

#include "qor/logging.h"
#include "standin/title/text.h"

namespace sample {

using qor::LogLevel;

bool ShouldLog(LogLevel level);
void WriteLog(LogLevel level, std::string_view text);

template <typename... Args>
void Log(LogLevel level, std::string_view pattern, const Args&... arguments) {
  if (ShouldLog(level)) WriteLog(level, Format(pattern, arguments...));
}

}  // namespace sample
