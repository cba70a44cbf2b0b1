#include "platform/crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/files.h"

namespace platform {
namespace {

constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;
constexpr size_t kSignalStackSize = 128 * 1024;
constexpr mode_t kDumpPermissions = 0644;
constexpr time_t kThreadAnswerSeconds = 1;

// Everything that the signal handler needs, prepared while the process is still sound.
struct CrashHandler {
  Path dump_file;
  CrashObserver observer = nullptr;
  std::array<struct sigaction, NSIG> previous_actions = {};
  std::array<char, kSignalStackSize> stack = {};  // The crash may be an overflow of the real one.
  std::atomic<bool> crashed = false;
};

// Never destroyed: a crash may come while the process exits.
CrashHandler* handler = nullptr;

// A thread can only unwind its own stack, so each is asked by a signal to leave its frames here.
struct Backtrace {
  std::array<void*, kMaxFrames> frames;
  int count;
};
Backtrace answer;
std::atomic<pid_t> asked_thread = 0;
sem_t answered;

Backtrace CurrentBacktrace() {
  Backtrace trace;
  trace.count = backtrace(trace.frames.data(), kMaxFrames);
  return trace;
}

// Safe in a signal handler.
bool WriteBacktrace(int file, pid_t thread, const Backtrace& trace) {
  constexpr std::string_view kLabel = "thread ";
  std::array<char, 32> line;
  char* end = line.data() + kLabel.copy(line.data(), kLabel.size());
  end = std::to_chars(end, line.data() + line.size() - 1, thread).ptr;
  *end++ = '\n';
  if (write(file, line.data(), end - line.data()) < 0) return false;
  backtrace_symbols_fd(trace.frames.data(), trace.count, file);
  return true;
}

void OnCrash(int signal, siginfo_t* info, void*) {
  if (!handler->crashed.exchange(true)) {
    handler->observer({static_cast<uint32_t>(signal), info->si_addr});
    const int file = open(handler->dump_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          kDumpPermissions);
    if (file >= 0) {
      WriteBacktrace(file, gettid(), CurrentBacktrace());
      close(file);
    }
  }
  sigaction(signal, &handler->previous_actions[signal], nullptr);
  // A fault happens again when we return; a signal that was sent does not.
  if (info->si_code <= 0) raise(signal);
}

void OnBacktraceRequest(int) {
  pid_t self = gettid();
  if (!asked_thread.compare_exchange_strong(self, 0)) return;  // Too late: the dump has moved on.
  const int saved_errno = errno;
  answer = CurrentBacktrace();
  sem_post(&answered);
  errno = saved_errno;
}

bool PrepareBacktraceRequests() {
  CurrentBacktrace();  // Its first call loads a library, which a signal handler must not.
  struct sigaction action = {};
  action.sa_handler = OnBacktraceRequest;
  action.sa_flags = SA_RESTART;
  return sem_init(&answered, 0, 0) == 0 && sigaction(SIGRTMIN, &action, nullptr) == 0;
}

// Without frames for a thread that has ended or that blocks the signal.
Backtrace AskForBacktrace(pid_t thread) {
  asked_thread = thread;
  if (tgkill(getpid(), thread, SIGRTMIN) != 0) return {};
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += kThreadAnswerSeconds;
  while (sem_timedwait(&answered, &deadline) != 0) {
    if (errno == EINTR) continue;
    if (asked_thread.exchange(0) == thread) return {};
    ++deadline.tv_sec;  // It has begun to answer.
  }
  return answer;
}

}  // namespace

void InstallCrashHandler(const Path& dump_file, CrashObserver observer) {
  CurrentBacktrace();  // Its first call loads a library, which a signal handler must not.
  handler = new CrashHandler{dump_file, observer};

  stack_t stack = {};
  stack.ss_sp = handler->stack.data();
  stack.ss_size = handler->stack.size();
  sigaltstack(&stack, nullptr);

  struct sigaction action = {};
  action.sa_sigaction = OnCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (const int signal : kCrashSignals) {
    sigaction(signal, &action, &handler->previous_actions[signal]);
  }
}

bool WriteProcessDump(const Path& dump_file) {
  static const bool prepared = PrepareBacktraceRequests();
  const auto threads = ListFolder("/proc/self/task");
  if (!prepared || !threads) return false;
  auto file = File::Open(dump_file, File::Mode::kCreate);
  if (!file) return false;

  for (const FolderEntry& entry : *threads) {
    const pid_t thread = std::atoi(entry.name.c_str());
    if (!WriteBacktrace(static_cast<int>(file->native_handle()), thread, AskForBacktrace(thread))) {
      return false;
    }
  }
  return !file->Close();
}

bool IsWindowHung(void*) {
  return false;
}

}  // namespace platform
