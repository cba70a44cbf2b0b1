// Every program of ours says so when abort() ends it, std::terminate included, in a line that the
// test harness knows: "abort() ended NAME.exe". The C run-time itself prints nothing and exits with
// code 3, which a program may also give on purpose; so it ends with the code of a failing fast
// instead, which tells whoever started it of the crash even where it has no console to read, as
// the relay, started without a window, has none of its parent's; such a program tells a debugger
// instead, which Wine prints. A stack overflow is told too, in "a stack overflow ended NAME.exe".
// Linked into each program as an object of its own, so that it is there before main without a
// call.

#include "platform/windows/win32.h"

#include <csignal>
#include <string>

namespace platform {
namespace {

// A process that fails fast (STATUS_STACK_BUFFER_OVERRUN), as abort() ends it under other C
// run-times of the system.
constexpr UINT kAbortExitCode = 0xC0000409;

// Made while the process is sound: the handlers may neither allocate nor take a lock.
const std::string* aborted_line = nullptr;
const std::string* overflowed_line = nullptr;
bool under_wine = false;

// Writes the line to the standard error; whether it could.
bool Tell(const std::string& line) {
  DWORD written;
  return WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                   &written, nullptr) != FALSE;
}

void OnAbort(int) {
  if (!Tell(*aborted_line)) OutputDebugStringA(aborted_line->c_str());
  // Not _exit, which takes the run-time's lock of the exit, and runs the libraries' clean-up.
  TerminateProcess(GetCurrentProcess(), kAbortExitCode);
}

// Called before any other handler, on what is left of the stack: the few pages that the system
// keeps for it, too few for a debugger's message, which is an exception of its own. Windows then
// ends the program with the exception's code. Wine's search for a handler overflows the stack once
// more, and Wine then ends that thread alone: the others go on, and the program's parent sees exit
// code 0, if it ends at all; so there the program ends here, as Windows would end it.
LONG WINAPI OnException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (code == EXCEPTION_STACK_OVERFLOW) {
    Tell(*overflowed_line);
    if (under_wine) TerminateProcess(GetCurrentProcess(), code);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

bool ReportAborts() {
  const std::string name = Utf8FromPath(ExecutablePath().filename());
  aborted_line = new std::string("abort() ended " + name + "\n");
  overflowed_line = new std::string("a stack overflow ended " + name + "\n");
  under_wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  AddVectoredExceptionHandler(/*first=*/1, OnException);
  return std::signal(SIGABRT, OnAbort) != SIG_ERR;
}

[[maybe_unused]] const bool kReportsAborts = ReportAborts();

}  // namespace
}  // namespace platform
