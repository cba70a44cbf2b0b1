/*
 * Names, slows and times threads through pthreads and the Linux clocks. The cycle counts are
 * estimates: CPU time in nanoseconds is scaled by the rate at which the time-stamp counter has run
 * since start-up.
 */
#include "platform/threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/posix/file_time.h"

namespace platform {
namespace {

// Linux has room for 16 bytes with the closing zero, and refuses a longer name instead of cutting
// it.
constexpr size_t kLongestThreadName = 15;

std::chrono::nanoseconds ReadClock(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

struct CounterReading {
  uint64_t cycles = TimeStampCounter();
  std::chrono::nanoseconds time = ReadClock(CLOCK_MONOTONIC);
};
const CounterReading kAtStart;

uint64_t ReadCycles(clockid_t clock) {
  const CounterReading now;
  // If the counter moved 3,000,000 cycles in 1,000,000 ns, the rate is 3, and 2,000 ns of CPU time
  // give 6,000 cycles.
  const double cycles_per_nanosecond =
      static_cast<double>(now.cycles - kAtStart.cycles) / (now.time - kAtStart.time).count();
  return static_cast<uint64_t>(ReadClock(clock).count() * cycles_per_nanosecond);
}

}  // namespace

void SetThreadName(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, kLongestThreadName).c_str());
}

uint32_t CurrentThreadId() {
  return gettid();
}

void LowerThreadPriority() {
  constexpr int kNicenessStep = 5;
  // Linux keeps niceness per thread, so a thread id here leaves the other threads alone. Higher is
  // less urgent: 0 becomes 5, and a second call adds 5 more.
  setpriority(PRIO_PROCESS, gettid(), getpriority(PRIO_PROCESS, gettid()) + kNicenessStep);
}

std::chrono::nanoseconds ThreadCpuTime() {
  return ReadClock(CLOCK_THREAD_CPUTIME_ID);
}

uint64_t ThreadCycles(std::thread& thread) {
  clockid_t clock;
  return pthread_getcpuclockid(thread.native_handle(), &clock) == 0 ? ReadCycles(clock) : 0;
}

uint64_t ThreadCycles() {
  return ReadCycles(CLOCK_THREAD_CPUTIME_ID);
}

uint64_t ProcessCycles() {
  return ReadCycles(CLOCK_PROCESS_CPUTIME_ID);
}

void PreciseSleep(std::chrono::nanoseconds duration) {
  std::this_thread::sleep_for(duration);
}

FineTimerResolution::FineTimerResolution() = default;
FineTimerResolution::~FineTimerResolution() = default;

std::chrono::nanoseconds AwakeTime() {
  return ReadClock(CLOCK_MONOTONIC);
}

FileTime CurrentFileTime() {
  timespec time{};
  clock_gettime(CLOCK_REALTIME, &time);
  return ToFileTime(time);
}

ThreadExitSlot::ThreadExitSlot(void (*end)(void* value)) {
  pthread_key_t key;
  // At a thread's exit, pthreads calls `end` only when that thread's value is not null.
  valid_ = pthread_key_create(&key, end) == 0;
  key_ = key;
}

void* ThreadExitSlot::Get() const {
  return valid_ ? pthread_getspecific(key_) : nullptr;
}

void ThreadExitSlot::Set(void* value) const {
  if (valid_) pthread_setspecific(key_, value);
}

}  // namespace platform
