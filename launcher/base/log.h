// The launcher's log: one numbered file for each run, with the time and the thread on every line.
// The dumps of a run lie beside its log and share its number.

#pragma once

#include <fmt/core.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace launcher {

// Opens the next log in `exe_folder`/logs, or under Documents when that cannot be written, deletes
// all but the last twenty runs' files and arranges for a crash to leave a dump. Call it once,
// before other threads start. Without a log, logging does nothing and no dumps are written.
void OpenLog(const std::filesystem::path& exe_folder);

// The folder of the open log; empty when there is none.
std::filesystem::path LogFolder();

void WriteLogLine(std::string_view text);

// Any thread may log. The line has left the process when this returns.
template <typename... Values>
void LogLine(fmt::format_string<Values...> format, Values&&... values) {
  WriteLogLine(fmt::format(format, std::forward<Values>(values)...));
}

// "launcher_007_stall.dmp" for the kind "stall".
std::string DumpFileName(std::string_view kind);

// Dumps the running process into the log's folder.
[[nodiscard]] bool WriteMiniDump(std::string_view kind);

}  // namespace launcher
