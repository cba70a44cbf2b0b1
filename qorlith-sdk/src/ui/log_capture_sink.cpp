/*
 * Formats each log message into an entry of a fixed ring, where the newest replaces the oldest
 * once the ring is full.
 */
#include "qor/log_capture_sink.h"

#include <utility>

namespace qor {

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& message) {
  std::string logger(message.logger_name.data(), message.logger_name.size());
  spdlog::memory_buf_t buffer;
  formatter_->format(message, buffer);
  std::string text(buffer.data(), buffer.size());
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();

  const std::lock_guard lock(ring_mutex);
  Entry& entry = entries[head];
  entry.level = message.level;
  entry.logger = std::move(logger);
  entry.text = std::move(text);
  // The mask wraps the index to 0 only if kCapacity is a power of two.
  head = (head + 1) & (kCapacity - 1);
  if (count < kCapacity) ++count;
  ++total;
}

}  // namespace qor
