#pragma once

// Events and timers that a thread can wait on together, one of them waking it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace platform {

// What a wait is given. Windows: the object's HANDLE. POSIX: the object's own record, opaque to
// callers. Valid for as long as the object that gave it lives.
using WaitHandle = void*;

// An event that a manual reset keeps signalled until Reset; otherwise one wait takes the signal.
class WaitEvent {
 public:
  // Empty when the system has no more to give.
  static std::unique_ptr<WaitEvent> Create(bool manual_reset);
  virtual ~WaitEvent() = default;

  virtual void Set() = 0;
  virtual void Reset() = 0;
  // True when the event was signalled within `timeout`.
  virtual bool Wait(std::chrono::nanoseconds timeout) = 0;
  virtual WaitHandle handle() const = 0;
};

// A timer that signals once, some time after it is armed.
class WaitTimer {
 public:
  // A high-resolution timer; empty when the system cannot make one.
  static std::unique_ptr<WaitTimer> Create();
  virtual ~WaitTimer() = default;

  // Starts over; false when the system refused.
  [[nodiscard]] virtual bool Arm(std::chrono::nanoseconds after) = 0;
  virtual WaitHandle handle() const = 0;
};

// Blocks until one of `handles` is signalled, with no time-out of its own, and takes the signal of
// an event that is not reset manually. Returns the first signalled one's index; nothing when the
// wait failed.
std::optional<size_t> WaitForAny(std::span<const WaitHandle> handles);

}  // namespace platform
