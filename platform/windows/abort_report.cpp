// Every program of ours says so when abort() ends it, std::terminate included, in a line that the
// test harness knows: "abort() ended NAME.exe". The C run-time itself prints nothing and exits with
// code 3, which a program may also give on purpose; so it ends with the code of a failing fast
// instead, which tells whoever started it of the crash even where it has no console to read, as
// the relay, started without a window, has none of its parent's. Linked into each program as an
// object of its own, so that it is there before main without a call.

#include "platform/windows/win32.h"

#include <csignal>
#include <string>

namespace platform {
namespace {

// A process that fails fast (STATUS_STACK_BUFFER_OVERRUN), as abort() ends it under other C
// run-times of the system.
constexpr UINT kAbortExitCode = 0xC0000409;

// Made while the process is sound: the handler may neither allocate nor take a lock.
const std::string* line = nullptr;

void OnAbort(int) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line->data(), static_cast<DWORD>(line->size()),
            &written, nullptr);
  // Not _exit, which takes the run-time's lock of the exit, and runs the libraries' clean-up.
  TerminateProcess(GetCurrentProcess(), kAbortExitCode);
}

bool ReportAborts() {
  line = new std::string("abort() ended " + Utf8FromPath(ExecutablePath().filename()) + "\n");
  return std::signal(SIGABRT, OnAbort) != SIG_ERR;
}

[[maybe_unused]] const bool kReportsAborts = ReportAborts();

}  // namespace
}  // namespace platform
