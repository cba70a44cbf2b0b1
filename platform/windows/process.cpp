/*
 * Starts, watches and ends processes, and reads or changes this process's own command line and
 * environment. ChildProcess::Start creates the child suspended, ties it to a job if asked, then
 * lets it run; the State it fills is what the wait and kill methods work on. The job handle lives
 * in that State, so a child tied to it ends with the ChildProcess object or with this process.
 * WatchProcess needs no ChildProcess and follows a process by its id. Text is UTF-8 outside and
 * UTF-16 toward Windows.
 */
#include "platform/process.h"

#include <algorithm>
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/windows/win32.h"

// Needs <windows.h> before it.
#include <shellapi.h>

namespace platform {
namespace {

constexpr UINT kKilledExitCode = 1;

UniqueHandle MakeKillOnCloseJob() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // The system ends the job's processes when the last handle to the job closes, which also happens
  // when this process crashes.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job) {
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  return job;
}

}  // namespace

struct ChildProcess::State {
  std::optional<uint32_t> Wait(DWORD milliseconds) const {
    // A timeout and a failed wait both give nullopt.
    if (WaitForSingleObject(process.get(), milliseconds) != WAIT_OBJECT_0) return std::nullopt;
    DWORD exit_code = 0;
    GetExitCodeProcess(process.get(), &exit_code);
    return exit_code;
  }

  UniqueHandle process;
  UniqueHandle job;
  uint32_t id = 0;
};

Result<ChildProcess> ChildProcess::Start(const ProcessOptions& options) {
  const std::wstring program = LongPath(options.program);
  // CreateProcessW may write into the command line, so this is a mutable string. The quotes keep a
  // program path with spaces together as the first argument.
  std::wstring command_line =
      L'"' + program + L'"' +
      WideFromUtf8(options.typed_arguments + JoinArguments(options.arguments));

  // Suspended, so that it cannot start children of its own before it is in the job.
  DWORD flags = CREATE_SUSPENDED;
  STARTUPINFOW startup = {.cb = sizeof startup};
  if (options.hidden) {
    flags |= CREATE_NO_WINDOW;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  } else {
    AllowSetForegroundWindow(ASFW_ANY);  // Or its window would open behind ours.
  }
  const wchar_t* folder = options.working_folder.empty() ? nullptr : options.working_folder.c_str();
  PROCESS_INFORMATION started{};
  const auto create = [&](DWORD more_flags) {
    return CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                          /*inherit_handles=*/FALSE, flags | more_flags, nullptr, folder, &startup,
                          &started);
  };
  // A child that is to outlive us leaves the job that we may be in, if that job lets it.
  const bool broke_away = !options.dies_with_parent && create(CREATE_BREAKAWAY_FROM_JOB);
  // The second attempt follows any failure of the first, not just a job's refusal to let the child
  // go, and its error is the one reported.
  if (!broke_away && !create(0)) return LastError();

  // Closing this handle on return does not end the thread.
  const UniqueHandle main_thread(started.hThread);
  auto state = std::make_unique<State>();
  state->process.reset(started.hProcess);
  state->id = started.dwProcessId;
  if (options.dies_with_parent) {
    // Where the system refuses a job, running without one beats not running.
    state->job = MakeKillOnCloseJob();
    if (state->job) AssignProcessToJobObject(state->job.get(), started.hProcess);
  }
  // Must come after the job is assigned; until then the child has run none of its code.
  ResumeThread(main_thread.get());
  return ChildProcess(std::move(state));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

uint32_t ChildProcess::id() const {
  return state_->id;
}

std::optional<uint32_t> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  // INFINITE is the largest DWORD, so a very long timeout is capped one below it and stays finite.
  // A negative one becomes 0, which only checks.
  return state_->Wait(static_cast<DWORD>(std::clamp<int64_t>(timeout.count(), 0, INFINITE - 1)));
}

uint32_t ChildProcess::Wait() {
  return state_->Wait(INFINITE).value_or(kKilledExitCode);
}

void ChildProcess::Kill() {
  TerminateProcess(state_->process.get(), kKilledExitCode);
  // TerminateProcess returns before the process is gone; waiting makes sure that it has ended.
  Wait();
}

// Unlike the other Kill, this one gives up after longest_wait and then returns nullopt, with the
// process perhaps still ending.
std::optional<uint32_t> ChildProcess::Kill(std::chrono::milliseconds longest_wait) {
  TerminateProcess(state_->process.get(), kKilledExitCode);
  return WaitFor(longest_wait);
}

Result<std::function<bool()>> WatchProcess(uint32_t id) {
  const HANDLE handle = OpenProcess(SYNCHRONIZE, /*inherit=*/FALSE, id);
  if (!handle) {
    // OpenProcess reports an id that no process has as an invalid parameter; callers get "file not
    // found" for it, apart from, say, a denied access.
    const bool is_gone = GetLastError() == ERROR_INVALID_PARAMETER;
    return is_gone ? Win32Error(ERROR_FILE_NOT_FOUND) : LastError();
  }
  // std::function needs a callable that can be copied, so copies share one handle. While it is
  // open the system does not reuse the id, so the answer cannot be about a later process. True
  // means still running.
  return std::function<bool()>([process = std::shared_ptr<void>(handle, HandleCloser())] {
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
  });
}

uint32_t CurrentProcessId() {
  return GetCurrentProcessId();
}

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  // The array and its strings are one block, freed together.
  LocalFree(wide);
  return arguments;
}

std::string TypedCommandLine() {
  return Utf8FromWide(GetCommandLineW());
}

std::optional<std::string> GetEnvironment(const std::string& name) {
  const std::wstring wide_name = WideFromUtf8(name);
  std::wstring value(GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0), L'\0');
  // The first call counts the terminating null, so a variable set to nothing gives 1 and an unset
  // one 0. For "abc" the calls return 4 and 3.
  if (value.empty()) return std::nullopt;
  value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), value.size()));
  return Utf8FromWide(value);
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_name = WideFromUtf8(name);
  const std::wstring wide_value = WideFromUtf8(value.value_or(""));
  // The C library keeps a copy of its own, and cannot tell an empty value from none.
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
  // Must come second: given an empty string, _wputenv_s removes the variable, and this call sets
  // it again as empty. A null pointer removes it.
  SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
}

void ExitImmediately(int code) {
  TerminateProcess(GetCurrentProcess(), code);
  // Reached only if the system refuses to terminate the process.
  std::_Exit(code);
}

}  // namespace platform
