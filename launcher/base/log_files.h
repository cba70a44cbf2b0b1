// The numbered files of a log folder: launcher_NNN.log, and launcher_NNN_kind.dmp beside it.

#pragma once

#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace launcher {

struct LogFile {
  platform::File file;
  platform::Path folder;
  uint32_t number = 0;
};

// Makes the folder and the log with the next number, and deletes the files of all runs but the last
// twenty. Nothing when the log cannot be made.
std::optional<LogFile> OpenNextLogFile(const platform::Path& folder);

}  // namespace launcher
