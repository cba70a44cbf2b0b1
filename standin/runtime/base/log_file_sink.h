// The sink behind the log file.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>

#include "platform/files.h"
#include "qor/logging_setup.h"

namespace qor {

// Writes each line at once, so that a crash loses nothing. Lines that arrive before the file is
// open are kept for it.
class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Opens the configuration's file, or the next numbered one of its folder, of which only the
  // newest are kept.
  [[nodiscard]] std::error_code Open(const LogConfig& config);

 private:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override {}

  platform::File file_;
  std::string early_lines_;
};

}  // namespace qor
