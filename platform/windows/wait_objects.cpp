/*
 * Wraps Win32 events and waitable timers behind the WaitEvent and WaitTimer interfaces, and waits
 * for the first of several handles. Each object owns its handle from Create until its destructor;
 * handle() only lends it, so the object must outlive every wait on it.
 */
#include "platform/wait_objects.h"

#include <algorithm>

#include "platform/windows/win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {
namespace {

using std::chrono::nanoseconds;

class Win32Event final : public WaitEvent {
 public:
  explicit Win32Event(HANDLE handle) : handle_(handle) {}
  // A copy would close the same handle twice.
  Win32Event(const Win32Event&) = delete;
  ~Win32Event() override { CloseHandle(handle_); }

  void Set() override { SetEvent(handle_); }
  void Reset() override { ResetEvent(handle_); }
  bool Wait(nanoseconds timeout) override {
    // Rounded up so that a wait does not end early: 1 ns waits 1 ms, and 1.2 ms waits 2 ms. A
    // negative timeout becomes 0, a mere poll, and the upper bound keeps a long one from turning
    // into INFINITE.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    return WaitForSingleObject(handle_, static_cast<DWORD>(std::clamp<int64_t>(
                                            milliseconds, 0, INFINITE - 1))) == WAIT_OBJECT_0;
  }
  WaitHandle handle() const override { return handle_; }

 private:
  HANDLE handle_;
};

class Win32Timer final : public WaitTimer {
 public:
  explicit Win32Timer(HANDLE handle) : handle_(handle) {}
  Win32Timer(const Win32Timer&) = delete;
  ~Win32Timer() override { CloseHandle(handle_); }

  bool Arm(nanoseconds after) override {
    // A signal left from an earlier arming that no wait took would end the next wait at once.
    WaitForSingleObject(handle_, 0);
    // Negative: relative to now, in 100 ns units.
    LARGE_INTEGER due;
    // At least one unit, as 0 would no longer be a relative time. 250 ns becomes -2, and 50 ns
    // becomes -1.
    due.QuadPart = -std::max<int64_t>(after.count() / 100, 1);
    // With a period of 0 the timer fires once for each arming.
    return SetWaitableTimerEx(handle_, &due, 0, nullptr, nullptr, nullptr, 0);
  }
  WaitHandle handle() const override { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<WaitEvent> WaitEvent::Create(bool manual_reset) {
  // Starts unsignaled. With manual_reset the event stays set until Reset; otherwise a successful
  // wait clears it.
  const HANDLE handle = CreateEventW(nullptr, manual_reset, FALSE, nullptr);
  if (!handle) return nullptr;
  return std::make_unique<Win32Event>(handle);
}

std::unique_ptr<WaitTimer> WaitTimer::Create() {
  // Without the manual-reset flag a successful wait clears the timer's signal, which is what lets
  // Arm discard an old one by waiting with no timeout.
  const HANDLE handle = CreateWaitableTimerExW(
      nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!handle) return nullptr;
  return std::make_unique<Win32Timer>(handle);
}

// Gives the lowest index among the signaled handles: if the second of three is signaled, the
// result is 1. A failed wait, as for an empty list or more than MAXIMUM_WAIT_OBJECTS handles,
// returns a value past the range and so gives nothing.
std::optional<size_t> WaitForAny(std::span<const WaitHandle> handles) {
  const DWORD result =
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
  if (result >= WAIT_OBJECT_0 + handles.size()) return std::nullopt;
  return result - WAIT_OBJECT_0;
}

}  // namespace platform
