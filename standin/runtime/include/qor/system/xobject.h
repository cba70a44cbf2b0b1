// The kernel's objects that guest threads wait for (events and threads), and the table that gives
// them their guest handles. Every function may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace qor::system {

template <typename T>
using object_ref = std::shared_ptr<T>;

// Nothing stands for "for ever".
using Timeout = std::optional<std::chrono::microseconds>;

class XObject {
 public:
  enum class Type : uint32_t { kEvent = 2, kThread = 12 };

  virtual ~XObject() = default;

  Type type() const { return type_; }

  // False when the time ran out first.
  bool Wait(Timeout timeout = std::nullopt);
  // The index of the first of `objects` that is signalled; nothing when the time ran out.
  static std::optional<size_t> WaitAny(std::span<XObject* const> objects, Timeout timeout);

 protected:
  XObject(Type type, bool manual_reset) : type_(type), manual_reset_(manual_reset) {}

  // Releases the waiting threads (only one, unless the object is reset manually).
  void Signal(bool stay_signalled);
  void Unsignal();

 private:
  struct Waiter;

  const Type type_;
  const bool manual_reset_;
  // Both guarded by the lock that all waits share.
  bool signalled_ = false;
  std::vector<Waiter*> waiters_;
};

class XEvent : public XObject {
 public:
  // An event that is not reset manually releases one waiting thread for each Set.
  explicit XEvent(bool manual_reset) : XObject(Type::kEvent, manual_reset) {}

  void Set() { Signal(true); }
  void Reset() { Unsignal(); }
  // Releases those who wait now, and leaves the event reset.
  void Pulse() { Signal(false); }
};

// A guest thread, made by KernelState::CreateThread. It is signalled once it has ended.
class XThread : public XObject {
 public:
  XThread(std::string name, std::function<void()> body);

  // Starts the thread. Only the first call counts.
  void Resume();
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

class ObjectTable {
 public:
  // The object's new guest handle. The table keeps the object alive.
  uint32_t Add(object_ref<XObject> object);
  // Empty for a handle that was never given out.
  object_ref<XObject> LookupObject(uint32_t handle) const;

 private:
  mutable std::mutex mutex_;
  std::vector<object_ref<XObject>> objects_;
};

}  // namespace util
}  // namespace qor::system
