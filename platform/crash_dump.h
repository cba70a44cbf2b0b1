#pragma once

// Dumps of this process for a developer to read: a minidump on Windows, and on POSIX a text file of
// backtraces (the crashing thread's, or every thread's of a process that still runs).

#include <cstdint>

#include "platform/paths.h"

namespace platform {

struct Crash {
  uint32_t code;  // The exception code, or the signal.
  const void* address;
};

// Runs on the crashing thread, before the dump is written. The heap and every lock may be in any
// state, so it must neither allocate nor wait.
using CrashObserver = void (*)(const Crash& crash);

// From now on, the first crash calls `observer` and writes `dump_file`. Every crash then goes on to
// whoever handled crashes before. Call it once, on the main thread.
void InstallCrashHandler(const Path& dump_file, CrashObserver observer);

// Dumps the process as it runs. One thread at a time.
[[nodiscard]] bool WriteProcessDump(const Path& dump_file);

// Whether the system finds that the window has not taken its messages for five seconds. Only
// Windows keeps track of that.
bool IsWindowHung(void* native_window);

}  // namespace platform
