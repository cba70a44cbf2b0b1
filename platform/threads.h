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

// Sleeps on a high-resolution timer.
void PreciseSleep(std::chrono::nanoseconds duration);

// While one lives, this process's waits are exact to a millisecond, as they always are on POSIX.
class FineTimerResolution {
 public:
  FineTimerResolution();
  FineTimerResolution(const FineTimerResolution&) = delete;
  ~FineTimerResolution();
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
