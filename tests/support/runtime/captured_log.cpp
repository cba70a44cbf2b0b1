/*
 * Attaches a capture sink to the runtime's logging for the object's lifetime, and copies messages
 * out of its ring buffer under the ring's lock.
 */
#include "tests/support/runtime/captured_log.h"

#include "qor/log_capture_sink.h"
#include "qor/logging_setup.h"

namespace test {

CapturedLog::CapturedLog(qor::LogLevel level) : sink_(std::make_shared<qor::LogCaptureSink>()) {
  qor::LogConfig config;
  config.level = level;
  qor::InitLogging(config);
  qor::AddSink(sink_);
  sink_->set_pattern("%v");
}

CapturedLog::~CapturedLog() {
  qor::RemoveSink(sink_);
  qor::InitLogging({});
}

std::vector<std::string> CapturedLog::Lines() const {
  const std::lock_guard lock(sink_->ring_mutex);
  std::vector<std::string> lines;
  // Goes from oldest to newest: with head and count both 3, i runs 3, 2, 1 and reads entries 0, 1,
  // 2.
  for (uint64_t i = sink_->count; i > 0; --i) {
    lines.push_back(sink_->entries[(sink_->head - i) % qor::LogCaptureSink::kCapacity].text);
  }
  return lines;
}

std::string CapturedLog::Text() const {
  std::string text;
  for (const std::string& line : Lines()) text += line + '\n';
  return text;
}

int CapturedLog::Count(std::string_view text) const {
  int count = 0;
  for (const std::string& line : Lines()) count += line.find(text) != std::string::npos;
  return count;
}

}  // namespace test
