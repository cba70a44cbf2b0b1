#pragma once

// What std::thread and std::chrono lack: names, CPU time, and sleeps finer than the scheduler's tick.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/files.h"

namespace platform {

// The name that debuggers show. POSIX keeps its first 15 bytes.
void SetThreadName(const std::string& name);
uint32_t CurrentThreadId();
// Puts the calling thread a step behind the others, for background work.
void LowerThreadPriority();

// Processor time that the calling thread has used.
std::chrono::nanoseconds ThreadCpuTime();

// Time-stamp counter cycles that a running thread has used; 0 if they cannot be read. POSIX works
// them out from the thread's processor time.
uint64_t ThreadCycles(std::thread& thread);
// The same for the calling thread, and for all the threads that the process has had.
uint64_t ThreadCycles();
uint64_t ProcessCycles();

// For a process that is about to be ended at once: joins the threads when they have `finished`
// their work and have nothing left to do but return, and else lets them go, so that the exit waits
// for none of them. Returns `finished`.
template <typename Threads>
bool JoinIfFinished(Threads& threads, bool finished) {
  for (auto& thread : threads) {
    if (!thread.joinable()) continue;
    if (finished) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  return finished;
}

// Sleeps on a high-resolution timer.
void PreciseSleep(std::chrono::nanoseconds duration);

// While one lives, this process's waits are exact to a millisecond, as they always are on POSIX.
class FineTimerResolution {
 public:
  FineTimerResolution();
  FineTimerResolution(const FineTimerResolution&) = delete;
  ~FineTimerResolution();
};

// A value of each thread's, handed to `end` when a thread that set it ends: the system's own
// thread-exit callback. It takes the place of a thread_local with a destructor, which MinGW runs
// after the thread's storage has gone. Make one for the process and keep it; without one to give,
// Get is always null and Set does nothing.
class ThreadExitSlot {
 public:
  explicit ThreadExitSlot(void (*end)(void* value));
  ThreadExitSlot(const ThreadExitSlot&) = delete;

  bool valid() const { return valid_; }
  void* Get() const;
  void Set(void* value) const;

 private:
  uint32_t key_ = 0;  // Windows: a fiber-local index; POSIX: a pthread key.
  bool valid_ = false;
};

// A steady clock that stands still while the computer sleeps.
std::chrono::nanoseconds AwakeTime();

FileTime CurrentFileTime();

// The processor's time-stamp counter: the cheapest clock there is, of no fixed unit.
inline uint64_t TimeStampCounter() {
  return __builtin_ia32_rdtsc();
}

// One turn of a spin-wait.
inline void CpuPause() {
  __builtin_ia32_pause();
}

}  // namespace platform
