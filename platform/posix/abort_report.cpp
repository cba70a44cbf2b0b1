// Every program of ours says so when abort() ends it, std::terminate included, in a line that the
// test harness knows: "abort() ended NAME". Linked into each program as an object of its own, so
// that it is there before main without a call.

#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/paths.h"

namespace platform {
namespace {

// Made while the process is sound: the handler may neither allocate nor take a lock.
const std::string* line = nullptr;

void OnAbort(int) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line->data(), line->size());
  // The handler is gone now (SA_RESETHAND): the signal, blocked until we return, then ends us.
  raise(SIGABRT);
}

bool ReportAborts() {
  line = new std::string("abort() ended " + Utf8FromPath(ExecutablePath().filename()) + "\n");
  struct sigaction action = {};
  action.sa_handler = OnAbort;
  action.sa_flags = SA_RESETHAND;
  return sigaction(SIGABRT, &action, nullptr) == 0;
}

[[maybe_unused]] const bool kReportsAborts = ReportAborts();

}  // namespace
}  // namespace platform
