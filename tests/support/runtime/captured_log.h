#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/logging.h"  // LogLevel

namespace qor {
class LogCaptureSink;
}

namespace test {

// Collects what the runtime's loggers write, at `level` and above, while it lives.
class CapturedLog {
 public:
  explicit CapturedLog(qor::LogLevel level = qor::LogLevel::kDebug);
  CapturedLog(const CapturedLog&) = delete;
  ~CapturedLog();

  // The newest 2048 messages, bare.
  std::vector<std::string> Lines() const;
  // All of them in one text, for a failure message.
  std::string Text() const;
  // How many messages contain `text`.
  int Count(std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }

 private:
  std::shared_ptr<qor::LogCaptureSink> sink_;
};

}  // namespace test
