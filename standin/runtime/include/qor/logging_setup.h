// Setting the log up: levels, the log file and further sinks. Until InitLoggingEarly or
// InitLogging has run, messages reach only the sinks given to AddSink.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "qor/export.h"
#include "qor/logging.h"

namespace spdlog::sinks {
class sink;
}

// The runtime's flags of the log level, read by the application as it sets the log up.
QOR_API std::string& FLAGS_log_level_storage_();
QOR_API bool& FLAGS_log_verbose_storage_();

namespace qor {

struct LogConfig {
  LogLevel level = LogLevel::kInfo;
  std::map<std::string, LogLevel> category_levels;
  std::string app_name;
  std::filesystem::path log_folder;  // Takes <app_name>_NNN.log, a new one each run. Empty: none.
  std::filesystem::path log_file;    // When set, used in place of a numbered file.
};

// Prints messages on the standard error stream, and keeps them for the file that InitLogging opens.
QOR_API void InitLoggingEarly();

// The "log.levels.<category>" keys of a configuration file.
QOR_API std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& path);
// A text that names no level stands for "info".
QOR_API LogConfig BuildLogConfig(const std::string& level,
                         const std::map<std::string, std::string>& category_levels);
// Applies the flag log_file.
QOR_API void ApplyLogCvarOverrides(LogConfig& config);
QOR_API void InitLogging(const LogConfig& config);
// From now on a change of the flag log_level applies at once.
QOR_API void RegisterLogLevelCallback();

// The sink receives the messages of every category.
QOR_API void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
QOR_API void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);

}  // namespace qor
