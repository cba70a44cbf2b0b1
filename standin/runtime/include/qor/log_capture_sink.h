// A log sink that keeps the most recent lines in memory, for the console dialog.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qor/logging.h"

namespace qor {

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 2048;

  struct Entry {
    LogLevel level = LogLevel::kInfo;
    std::string logger;
    std::string text;  // Formatted, without its line end.
  };

  // The lines kept, oldest first.
  std::vector<Entry> CopyEntries() const;
  // How many messages have arrived, including those overwritten since.
  uint64_t total() const;

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override {}

 private:
  // Apart from the base's mutex, so that a reader does not wait while a message is formatted.
  mutable std::mutex ring_mutex_;
  std::array<Entry, kCapacity> entries_;
  uint64_t total_ = 0;  // The next message goes to entries_[total_ % kCapacity].
};

}  // namespace qor
