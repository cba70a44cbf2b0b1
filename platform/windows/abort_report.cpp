// Every program of ours says so when abort() ends it, std::terminate included, in a line that the
// test harness knows: "abort() ended NAME.exe". The C run-time itself prints nothing and exits with
// code 3, which a program may also give on purpose. Linked into each program as an object of its
// own, so that it is there before main without a call.

#include "platform/windows/win32.h"

#include <csignal>
#include <cstdlib>

namespace platform {
namespace {

// The C run-time's own end for SIGABRT.
constexpr int kAbortExitCode = 3;

// Made while the process is sound: the handler may neither allocate nor take a lock.
const std::string* line = nullptr;

void OnAbort(int) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line->data(), static_cast<DWORD>(line->size()),
            &written, nullptr);
  _exit(kAbortExitCode);
}

bool ReportAborts() {
  line = new std::string("abort() ended " + Utf8FromPath(ExecutablePath().filename()) + "\n");
  return std::signal(SIGABRT, OnAbort) != SIG_ERR;
}

[[maybe_unused]] const bool kReportsAborts = ReportAborts();

}  // namespace
}  // namespace platform
