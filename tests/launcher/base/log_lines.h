// The launcher's log as a test reads it, once the test has opened it (OpenLog).

#pragma once

#include <string>
#include <string_view>

#include "launcher/base/log.h"
#include "platform/files.h"
#include "tests/support/files.h"

namespace launcher {

inline std::string LogText() {
  std::string text;
  for (const auto& entry : platform::ListFolder(LogFolder()).value_or({})) {
    if (entry.name.extension() == ".log") text += test::ReadFile(LogFolder() / entry.name);
  }
  return text;
}

// The lines logged since it was made.
class LogLines {
 public:
  std::string Text() const { return LogText().substr(start_); }
  bool Has(std::string_view text) const { return Text().find(text) != std::string::npos; }

 private:
  size_t start_ = LogText().size();
};

}  // namespace launcher
