/*
 * Keeps the newest kCapacity log lines in memory as a ring. Each message is formatted, trimmed and
 * stored over the oldest slot, while total_ counts all lines so far and so also gives the next
 * slot. Readers and the writer share ring_mutex_.
 */
#include "qor/log_capture_sink.h"

namespace qor {

std::vector<LogCaptureSink::Entry> LogCaptureSink::CopyEntries() const {
  const std::lock_guard lock(ring_mutex_);
  std::vector<Entry> entries;
  // Goes from oldest to newest. With a capacity of 4 and a total of 6, i runs from 2 to 5 and
  // reads slots 2, 3, 0 and 1.
  for (uint64_t i = total_ > kCapacity ? total_ - kCapacity : 0; i < total_; ++i) {
    entries.push_back(entries_[i % kCapacity]);
  }
  return entries;
}

uint64_t LogCaptureSink::total() const {
  const std::lock_guard lock(ring_mutex_);
  return total_;
}

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& message) {
  spdlog::memory_buf_t buffer;
  formatter_->format(message, buffer);
  Entry entry{.level = static_cast<LogLevel>(message.level),
              .logger = {message.logger_name.data(), message.logger_name.size()},
              .text = {buffer.data(), buffer.size()}};
  // For text of line breaks alone the search gives npos, and npos + 1 is 0, so everything is
  // erased.
  entry.text.erase(entry.text.find_last_not_of("\r\n") + 1);

  const std::lock_guard lock(ring_mutex_);
  entries_[total_++ % kCapacity] = std::move(entry);
}

}  // namespace qor
