/*
 * Writes the launcher's log and names the dumps that go with it. OpenLog sets open_log once, and
 * the other functions take a null open_log to mean that there is no log. Ordinary lines and the
 * crash line share WriteLocked, which expects an open log and a held mutex.
 */
#include "launcher/base/log.h"

#include <fmt/format.h>

#include <chrono>
#include <iterator>
#include <mutex>

#include "launcher/base/folders.h"
#include "launcher/base/log_files.h"
#include "platform/crash_dump.h"
#include "platform/local_time.h"
#include "platform/threads.h"

namespace launcher {
namespace {

struct Log {
  LogFile target;
  std::string crash_dump_name;
  std::chrono::seconds utc_offset;  // As of the last line.
  std::mutex mutex = {};            // Keeps the lines whole.
};

// Set before other threads start, and never destroyed: they may log while the process exits.
Log* open_log = nullptr;

std::chrono::seconds CurrentUtcOffset() {
  using namespace std::chrono;
  const int64_t now = platform::UnixNow();
  const auto local = platform::ToLocalTime(now);
  // Without a local time, the lines show UTC.
  if (!local) return {};
  const sys_days day = year(local->tm_year + 1900) / (local->tm_mon + 1) / local->tm_mday;
  // The local clock is read as if it were UTC, and the true time subtracted. At UTC+2, second 1000
  // reads 02:16:40, which is 8200 s, so the offset is 7200 s.
  return day.time_since_epoch() + hours(local->tm_hour) + minutes(local->tm_min) +
         seconds(local->tm_sec - now);
}

// A short line allocates nothing and takes no lock of the C library, which the crash line relies
// on.
template <typename... Values>
void WriteLocked(fmt::format_string<Values...> format, Values&&... values) {
  using namespace std::chrono;
  // Uses the stored offset, so that the crash line need not ask for the local time.
  const auto now = floor<milliseconds>(system_clock::now()) + open_log->utc_offset;
  const year_month_day date = floor<days>(now);
  const hh_mm_ss time(now - floor<days>(now));

  fmt::memory_buffer line;
  fmt::format_to(std::back_inserter(line), "[{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}] [t{}] ",
                 int{date.year()}, unsigned{date.month()}, unsigned{date.day()},
                 time.hours().count(), time.minutes().count(), time.seconds().count(),
                 time.subseconds().count(), platform::CurrentThreadId());
  fmt::format_to(std::back_inserter(line), format, std::forward<Values>(values)...);
  line.push_back('\n');
  (void)open_log->target.file.Write(std::string_view(line.data(), line.size()));
}

void LogCrash(const platform::Crash& crash) {
  // The crash may have come in the middle of a line.
  const std::unique_lock lock(open_log->mutex, std::try_to_lock);
  // Waiting could hang the crash handler, as the mutex's holder may never go on, so the crash line
  // is given up instead.
  if (!lock) return;
  WriteLocked("crashed: exception 0x{:08X} at {:016X}; writing {}", crash.code,
              reinterpret_cast<uintptr_t>(crash.address), open_log->crash_dump_name);
}

}  // namespace

void OpenLog(const std::filesystem::path& exe_folder) {
  std::optional<LogFile> file = OpenNextLogFile(exe_folder / "logs");
  if (!file) {
    const platform::Path fallback = FallbackDataFolder();
    if (!fallback.empty()) file = OpenNextLogFile(fallback / "logs");
  }
  if (!file) return;

  open_log = new Log{std::move(*file), {}, CurrentUtcOffset()};
  // Needs open_log, whose number goes into the name. The handler comes last because LogCrash uses
  // both.
  open_log->crash_dump_name = DumpFileName("crash");
  platform::InstallCrashHandler(LogFolder() / open_log->crash_dump_name, LogCrash);
}

std::filesystem::path LogFolder() {
  return open_log ? open_log->target.folder : platform::Path();
}

void WriteLogLine(std::string_view text) {
  if (!open_log) return;
  const std::lock_guard lock(open_log->mutex);
  // Renewed for each line, so a change of the clock's offset shows in the next one.
  open_log->utc_offset = CurrentUtcOffset();
  // Passed as a value, so braces in the text are not taken for a format.
  WriteLocked("{}", text);
}

std::string DumpFileName(std::string_view kind) {
  return fmt::format("launcher_{:03}_{}.dmp", open_log ? open_log->target.number : 0, kind);
}

bool WriteMiniDump(std::string_view kind) {
  return open_log && platform::WriteProcessDump(LogFolder() / DumpFileName(kind));
}

}  // namespace launcher
