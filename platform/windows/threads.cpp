/*
 * Names, times and delays threads, and offers clocks and a per-thread slot with an exit callback.
 * Times arrive in FILETIME units of 100 ns and are converted through FileTimeUnits, so no
 * conversion factor is written by hand. The cycle counters return 0 on failure.
 */
#include "platform/threads.h"

#include <pthread.h>

#include "platform/library.h"
#include "platform/windows/win32.h"

// Needs <windows.h> before it.
#include <timeapi.h>

namespace platform {
namespace {

using FileTimeUnits = std::chrono::duration<int64_t, std::ratio<1, kFileTimeUnitsPerSecond>>;

UniqueHandle MakeTimer() {
  constexpr DWORD kHighResolution = 0x2;  // Windows 10 1803 and later.
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  // Older systems reject the flag, so an ordinary timer takes over there.
  if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  return UniqueHandle(timer);
}

}  // namespace

void SetThreadName(const std::string& name) {
  const Library kernel = Library::LoadFromSystem("kernel32.dll");
  // Looked up at run time because older versions of Windows lack it; there the thread stays
  // unnamed.
  if (const auto describe = kernel.Find<HRESULT(HANDLE, PCWSTR)>("SetThreadDescription")) {
    describe(GetCurrentThread(), WideFromUtf8(name).c_str());
  }
}

uint32_t CurrentThreadId() {
  return GetCurrentThreadId();
}

void LowerThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

std::chrono::nanoseconds ThreadCpuTime() {
  FILETIME created, exited, kernel{}, user{};
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  // Time in the kernel and in user code together. Both start at zero, so a failed call gives 0.
  return FileTimeUnits(ToFileTime(kernel) + ToFileTime(user));
}

uint64_t ThreadCycles(std::thread& thread) {
  // With MinGW's pthreads the native handle is a pthread_t, which has to be turned into a Windows
  // handle first.
  ULONG64 cycles = 0;
  return QueryThreadCycleTime(pthread_gethandle(thread.native_handle()), &cycles) ? cycles : 0;
}

uint64_t ThreadCycles() {
  ULONG64 cycles = 0;
  return QueryThreadCycleTime(GetCurrentThread(), &cycles) ? cycles : 0;
}

uint64_t ProcessCycles() {
  ULONG64 cycles = 0;
  return QueryProcessCycleTime(GetCurrentProcess(), &cycles) ? cycles : 0;
}

void PreciseSleep(std::chrono::nanoseconds duration) {
  if (duration.count() <= 0) return;
  // Not kept for the thread: MinGW frees a thread's storage before it runs the destructors in it.
  const UniqueHandle timer = MakeTimer();
  // Negative means from now.
  const LARGE_INTEGER due = {.QuadPart = -std::chrono::ceil<FileTimeUnits>(duration).count()};
  if (timer && SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer.get(), INFINITE);
  } else {
    Sleep(std::chrono::ceil<std::chrono::milliseconds>(duration).count());
  }
}

FineTimerResolution::FineTimerResolution() {
  // The request lasts until timeEndPeriod is called with the same value, which the destructor
  // does.
  timeBeginPeriod(1);
}

FineTimerResolution::~FineTimerResolution() {
  timeEndPeriod(1);
}

std::chrono::nanoseconds AwakeTime() {
  ULONGLONG units = 0;
  // This clock leaves out the time that the system spent in sleep or hibernation.
  QueryUnbiasedInterruptTime(&units);
  return FileTimeUnits(units);
}

FileTime CurrentFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return ToFileTime(now);
}

ThreadExitSlot::ThreadExitSlot(void (*end)(void* value)) {
  // A fiber-local value's callback also runs when its thread ends, which a thread-local's lacks.
  const DWORD index = FlsAlloc(end);
  valid_ = index != FLS_OUT_OF_INDEXES;
  key_ = index;
}

void* ThreadExitSlot::Get() const {
  // Without a slot, Get gives null and Set does nothing, so a failed allocation means that the
  // callback does not run.
  return valid_ ? FlsGetValue(key_) : nullptr;
}

void ThreadExitSlot::Set(void* value) const {
  if (valid_) FlsSetValue(key_, value);
}

}  // namespace platform
