#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/posix/errors.h"

namespace platform {
namespace {

constexpr uint32_t kSignalExitBase = 128;
constexpr int kCouldNotExecute = 127;

// Runs between fork and exec, where another thread may have held any lock: system calls only.
// A failure's errno goes to `report`, which a successful exec closes.
[[noreturn]] void BecomeChild(const ProcessOptions& options, char* const* argv, pid_t parent,
                              int report) {
  if (options.dies_with_parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kCouldNotExecute);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (options.working_folder.empty() || chdir(options.working_folder.c_str()) == 0) {
    execv(argv[0], argv);
  }
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
  _exit(kCouldNotExecute);
}

Result<pid_t> Spawn(const ProcessOptions& options) {
  std::error_code path_error;
  const Path program = std::filesystem::absolute(options.program, path_error);
  if (path_error) return path_error;
  const std::vector<std::string> typed = SplitArguments(options.typed_arguments);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const auto* arguments : {&typed, &options.arguments}) {
    for (const std::string& argument : *arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
  }
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return LastError();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) BecomeChild(options, argv.data(), parent, report[1]);

  int error = child < 0 ? errno : 0;
  close(report[1]);
  if (child > 0 && Uninterrupted([&] { return read(report[0], &error, sizeof error); }) > 0) {
    Uninterrupted([&] { return waitpid(child, nullptr, 0); });
  }
  close(report[0]);
  if (error != 0) return std::error_code(error, std::generic_category());
  return child;
}

// What a ChildProcess shares with the thread that waits for its child.
struct Child {
  // Publishes the exit before the id is given up, so that Kill can never hit a stranger.
  void AwaitExit() {
    siginfo_t info{};
    Uninterrupted([&] { return waitid(P_PID, id, &info, WEXITED | WNOWAIT); });
    const std::lock_guard lock(mutex);
    exit_code = info.si_code == CLD_EXITED ? info.si_status : kSignalExitBase + info.si_status;
    waitpid(id, nullptr, 0);
    exited.notify_all();
  }

  pid_t id = 0;
  std::mutex mutex;
  std::condition_variable exited;
  std::optional<uint32_t> exit_code;
};

}  // namespace

struct ChildProcess::State {
  ~State() {
    if (dies_with_parent) {
      SendKill();
      waiter.join();
    } else {
      waiter.detach();
    }
  }

  void SendKill() {
    const std::lock_guard lock(child->mutex);
    if (child->id != 0 && !child->exit_code) kill(child->id, SIGKILL);
  }

  std::shared_ptr<Child> child = std::make_shared<Child>();
  // The death signal follows the thread that forked, so each child has one that lives as it does.
  std::thread waiter;
  bool dies_with_parent = true;
};

Result<ChildProcess> ChildProcess::Start(const ProcessOptions& options) {
  auto state = std::make_unique<State>();
  state->dies_with_parent = options.dies_with_parent;

  std::promise<std::error_code> started;
  auto outcome = started.get_future();
  state->waiter =
      std::thread([&options, child = state->child, started = std::move(started)]() mutable {
        const auto id = Spawn(options);
        if (id) child->id = *id;
        started.set_value(id.error());
        if (id) child->AwaitExit();
      });
  if (const std::error_code error = outcome.get()) return error;
  return ChildProcess(std::move(state));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

uint32_t ChildProcess::id() const {
  return state_->child->id;
}

std::optional<uint32_t> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  Child& child = *state_->child;
  std::unique_lock lock(child.mutex);
  child.exited.wait_for(lock, timeout, [&] { return child.exit_code.has_value(); });
  return child.exit_code;
}

uint32_t ChildProcess::Wait() {
  Child& child = *state_->child;
  std::unique_lock lock(child.mutex);
  child.exited.wait(lock, [&] { return child.exit_code.has_value(); });
  return *child.exit_code;
}

void ChildProcess::Kill() {
  state_->SendKill();
  Wait();
}

std::optional<uint32_t> ChildProcess::Kill(std::chrono::milliseconds longest_wait) {
  state_->SendKill();
  const std::optional<uint32_t> exit_code = WaitFor(longest_wait);
  // Nor does the destructor wait: the thread that waits for the child is left to it.
  if (!exit_code) state_->dies_with_parent = false;
  return exit_code;
}

Result<std::function<bool()>> WatchProcess(uint32_t id) {
  const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, id, 0));
  if (descriptor < 0) {
    const bool is_gone = errno == ESRCH || errno == EINVAL;
    return is_gone ? std::make_error_code(std::errc::no_such_file_or_directory) : LastError();
  }
  const std::shared_ptr<void> closer(nullptr, [descriptor](void*) { close(descriptor); });
  return std::function<bool()>([descriptor, closer] {
    pollfd ended = {.fd = descriptor, .events = POLLIN};
    return Uninterrupted([&] { return poll(&ended, 1, 0); }) == 0;
  });
}

uint32_t CurrentProcessId() {
  return getpid();
}

std::vector<std::string> CommandLineArguments() {
  const std::string packed = ReadFileText("/proc/self/cmdline").value_or({});
  std::vector<std::string> arguments;
  for (size_t start = 0; start < packed.size(); start += arguments.back().size() + 1) {
    arguments.emplace_back(packed.c_str() + start);
  }
  return arguments;
}

std::string TypedCommandLine() {
  const std::vector<std::string> arguments = CommandLineArguments();
  if (arguments.empty()) return {};
  // A Windows line holds its program's name in quotes, which the name cannot hold: one here would
  // end the name early for whoever skips it, and hand the rest of it on as arguments.
  std::string name = arguments.front();
  std::erase(name, '"');
  return '"' + name + '"' + JoinArguments(std::span(arguments).subspan(1));
}

std::optional<std::string> GetEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  value ? setenv(name.c_str(), value->c_str(), /*replace=*/1) : unsetenv(name.c_str());
}

#ifdef HALVORN_COVERAGE
extern "C" void __gcov_dump();

namespace {

// The system tests end a program that outlives its case with SIGUSR2, then SIGKILL; without this
// it would die with its counts unwritten. SIGTERM stays the program's own: SDL takes it as a
// request to quit only where nothing else has claimed it.
void WriteCountsAndEnd(int signal_number) {
  __gcov_dump();
  _exit(128 + signal_number);
}

[[maybe_unused]] const bool kCountsOnEnd = signal(SIGUSR2, WriteCountsAndEnd) != SIG_ERR;

}  // namespace
#endif

void ExitImmediately(int code) {
#ifdef HALVORN_COVERAGE
  __gcov_dump();  // _exit skips the exit handlers that would write the counts.
#endif
  _exit(code);
}

}  // namespace platform
