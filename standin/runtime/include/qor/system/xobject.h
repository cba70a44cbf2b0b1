// The kernel's objects that guest threads wait for (events and threads), and the table that gives
// them their guest handles. Every function may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qor/export.h"

namespace qor::system {

template <typename T>
using object_ref = std::shared_ptr<T>;

class QOR_API XObject {
 public:
  enum class Type : uint32_t { kEvent = 2, kThread = 12 };

  virtual ~XObject();

  Type type() const { return type_; }

  // Waits until the object is signalled, and takes the signal unless the object is reset manually.
  // The reason, processor mode and alertable switch are the guest's and change nothing here. A
  // null `timeout` waits for ever; otherwise it points at the longest wait in 100 ns units. False
  // when the time ran out first.
  bool Wait(uint32_t wait_reason, uint32_t processor_mode, uint32_t alertable, uint64_t* timeout);

  // An event of the host that is signalled while this object is, for host code to wait on beside
  // its own; waiting on it takes no signal. Null for an object that has none.
  void* native_handle() const;

 protected:
  XObject(Type type, bool manual_reset);

  // Releases the waiting threads (only one, unless the object is reset manually).
  void Signal(bool stay_signalled);
  void Unsignal();

  // Nothing stands for "for ever".
  bool WaitFor(std::optional<std::chrono::microseconds> timeout);

 private:
  struct Waiter;
  struct HostSignal;

  void MirrorSignal(bool pulse);

  const Type type_;
  const bool manual_reset_;
  const std::unique_ptr<HostSignal> host_signal_;
  // Both guarded by the lock that all waits share.
  bool signalled_ = false;
  std::vector<Waiter*> waiters_;
};

class QOR_API XEvent : public XObject {
 public:
  // An event that is not reset manually releases one waiting thread for each Set.
  explicit XEvent(bool manual_reset) : XObject(Type::kEvent, manual_reset) {}

  void Set() { Signal(true); }
  void Reset() { Unsignal(); }
  // Releases those who wait now, and leaves the event reset.
  void Pulse() { Signal(false); }
};

// A guest thread, made by KernelState::CreateThread. It is signalled once it has ended.
class QOR_API XThread : public XObject {
 public:
  XThread(std::string name, std::function<void()> body);

  // Starts the thread. Only the first call counts; `suspend_count`, when given, receives how many
  // times the thread was suspended before it (1, then 0).
  void Resume(uint32_t* suspend_count);
  // Waits until a thread that was started is gone. Not for the thread itself.
  void Join();

 private:
  std::string name_;
  std::function<void()> body_;
  std::mutex mutex_;  // Guards the two below.
  bool started_ = false;
  std::jthread thread_;
};

namespace util {

class QOR_API ObjectTable {
 public:
  // The object's new guest handle. The table keeps the object alive.
  uint32_t Add(object_ref<XObject> object);
  // Empty for a handle that was never given out. `table_locked` says that the caller holds the
  // table's lock already.
  object_ref<XObject> LookupObject(uint32_t handle, bool table_locked) const;

 private:
  mutable std::mutex mutex_;
  std::vector<object_ref<XObject>> objects_;
};

}  // namespace util
}  // namespace qor::system
