/*
 * Owns the process's loggers, their levels and the sinks they write to. Each category is a logger
 * in a fixed table, found by its id, and all of them share one distributing sink that passes lines
 * on to the log file, stderr and the sinks added later. Levels come from a LogConfig and are
 * applied again whenever the configuration changes or a category is added. Categories may be
 * registered and used before InitLogging, which sets the levels and opens the file.
 */
#include "qor/logging.h"

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <array>
#include <atomic>
#include <mutex>

#include "qor/logging_setup.h"
#include "standin/runtime/base/log_file_sink.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/base/toml_file.h"

QOR_DEFINE_STRING(log_level, "info", "Log", "trace, debug, info, warn, error, critical or off");
QOR_DEFINE_BOOL(log_verbose, false, "Log", "Log at the level trace in place of info");

namespace qor {
namespace {

QOR_DEFINE_STRING(log_file, "", "Log",
                  "The log file, in place of a numbered one in the logs folder")
    .lifecycle(cvar::Lifecycle::kStartup);

constexpr size_t kMaxCategories = 32;
// Date, time with milliseconds, level, category and message. Level and category are padded on the
// right to 7 and 5 columns, so "info" gets three spaces.
constexpr char kLinePattern[] = "%Y-%m-%d %H:%M:%S.%e %-7l %-5n %v";

struct Logging {
  // The file's sink is there from the start, so that what the command line and the environment
  // bring up before InitLoggingEarly still reaches the log file.
  Logging() {
    // AddSink cannot be used here: it calls Get(), whose static object is still being built at
    // this point.
    file->set_pattern(kLinePattern);
    sinks->add_sink(file);
  }

  // Never destroyed, so that static destructors can still log.
  static Logging& Get() {
    static auto& logging = *new Logging;
    return logging;
  }

  // A category's own level wins over the general one. The caller holds the mutex, since the
  // configuration may be replaced at any time.
  LogLevel LevelOf(const std::string& category) const {
    const auto found = config.category_levels.find(category);
    return found == config.category_levels.end() ? config.level : found->second;
  }

  // Call with the mutex held, after each change to the configuration or the table; loggers keep
  // their old level until then.
  void ApplyLevels() {
    for (spdlog::logger* logger : loggers) {
      if (logger) logger->set_level(spdlog::level::level_enum(LevelOf(logger->name())));
    }
  }

  std::mutex mutex;  // Guards the configuration and the adding of loggers.
  LogConfig config;
  // Atomic, so that GetLoggerRaw can read a slot without the mutex. A stored logger is never
  // replaced or deleted, so the pointers handed out stay valid.
  std::array<std::atomic<spdlog::logger*>, kMaxCategories> loggers = {};
  const std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks =
      std::make_shared<spdlog::sinks::dist_sink_mt>();
  const std::shared_ptr<LogFileSink> file = std::make_shared<LogFileSink>();
  std::once_flag own_sinks_added;
};

LogLevel ParseLevel(const std::string& text) {
  const auto level = static_cast<LogLevel>(spdlog::level::from_str(text));
  // spdlog answers "off" for text it does not know. Only a literal "off" may silence the log, so a
  // misspelt "inof" becomes info.
  return level == LogLevel::kOff && text != "off" ? LogLevel::kInfo : level;
}

}  // namespace

LogCategoryId RegisterLogCategory(const char* name) {
  Logging& logging = Logging::Get();
  const std::lock_guard lock(logging.mutex);
  LogCategoryId id = 0;
  // Slots fill from the front, so the first empty one ends the search. A known name gets its
  // earlier id again. When the table is full, the id returned is kMaxCategories, for which
  // GetLoggerRaw gives null.
  for (; id < kMaxCategories && logging.loggers[id]; ++id) {
    if (logging.loggers[id].load()->name() == name) return id;
  }
  if (id < kMaxCategories) {
    logging.loggers[id] = new spdlog::logger(name, logging.sinks);
    // The new logger must be in the table by now, or it would miss its configured level.
    logging.ApplyLevels();
  }
  return id;
}

spdlog::logger* GetLoggerRaw(LogCategoryId category) {
  return category < kMaxCategories ? Logging::Get().loggers[category].load() : nullptr;
}

void FlushLogging() {
  Logging::Get().sinks->flush();
}

void InitLoggingEarly() {
  Logging& logging = Logging::Get();
  // Both the program and InitLogging may call this; a second stderr sink would print each line
  // twice.
  std::call_once(logging.own_sinks_added,
                 [&] { AddSink(std::make_shared<spdlog::sinks::stderr_sink_mt>()); });
}

std::map<std::string, std::string> ParseCategoryLevelsFromConfig(
    const std::filesystem::path& path) {
  std::map<std::string, std::string> levels;
  // A missing or broken file gives an empty table and so no levels. An entry gpu = "debug" under
  // [log.levels] gives the pair "gpu" and "debug"; values that are not strings are skipped.
  const toml::table config = ReadTomlFile(path).value_or(toml::table());
  if (const toml::table* table = config["log"]["levels"].as_table()) {
    for (const auto& [category, level] : *table) {
      if (level.is_string()) levels[std::string(category.str())] = level.as_string()->get();
    }
  }
  return levels;
}

LogConfig BuildLogConfig(const std::string& level,
                         const std::map<std::string, std::string>& category_levels) {
  LogConfig config;
  config.level = ParseLevel(level);
  for (const auto& [category, text] : category_levels) {
    config.category_levels[category] = ParseLevel(text);
  }
  return config;
}

void ApplyLogCvarOverrides(LogConfig& config) {
  const std::string file = QOR_FLAG(log_file);
  // An empty flag keeps the configuration's own choice. A file set here makes LogFileSink::Open
  // skip the numbered files.
  if (!file.empty()) config.log_file = platform::PathFromUtf8(file);
}

void InitLogging(const LogConfig& config) {
  Logging& logging = Logging::Get();
  {
    // Released before the file is opened: the warning below may register the "core" category,
    // which takes this same mutex and would deadlock.
    const std::lock_guard lock(logging.mutex);
    logging.config = config;
    logging.ApplyLevels();
  }
  // The levels above hold even when there is no file to open.
  if (config.log_folder.empty() && config.log_file.empty()) return;
  InitLoggingEarly();
  if (const auto error = logging.file->Open(config)) {
    QOR_LOG_WARN("The log file cannot be written: {}", error.message());
  }
}

void RegisterLogLevelCallback() {
  cvar::RegisterChangeCallback("log_level", [](std::string_view, std::string_view text) {
    Logging& logging = Logging::Get();
    const std::lock_guard lock(logging.mutex);
    // Changes the general level only; categories with a level of their own keep it.
    logging.config.level = ParseLevel(std::string(text));
    logging.ApplyLevels();
  });
}

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) {
  // Set before the sink is added, so that no line reaches it in another format.
  sink->set_pattern(kLinePattern);
  Logging::Get().sinks->add_sink(std::move(sink));
}

void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  Logging::Get().sinks->remove_sink(sink);
}

}  // namespace qor
