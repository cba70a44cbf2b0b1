/*
 * Implements the objects that guest threads wait on. A wait either takes an existing signal or
 * queues a Waiter, which Signal marks as released and wakes; one mutex shared by the objects
 * guards this state. Events also copy their state to a host event, and a thread object signals
 * itself when its body returns. The object table turns handles into positions in a list.
 */
#include "qor/system/xobject.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "platform/wait_objects.h"
#include "qor/thread.h"
#include "standin/runtime/base/internal.h"

namespace qor::system {
namespace {

constexpr uint32_t kFirstHandle = 0xF8000004;
constexpr uint32_t kHandleStep = 4;

// One lock for all objects is what lets a thread wait for several at once.
std::mutex& WaitMutex() {
  static auto& mutex = *new std::mutex;
  return mutex;
}

constexpr int64_t kTimeoutUnitsPerMicrosecond = 10;

}  // namespace

// Lives on the stack of the waiting thread. The flag is set under the wait lock and tells a real
// release from a spurious wakeup or a timeout.
struct QOR_INTERNAL XObject::Waiter {
  std::condition_variable woken;
  bool released = false;
};

// A manual-reset host event, so that a host wait never takes the guest's signal.
struct QOR_INTERNAL XObject::HostSignal {
  std::unique_ptr<platform::WaitEvent> event = platform::WaitEvent::Create(/*manual_reset=*/true);
};

XObject::XObject(Type type, bool manual_reset)
    : type_(type),
      manual_reset_(manual_reset),
      host_signal_(type == Type::kEvent ? std::make_unique<HostSignal>() : nullptr) {}

XObject::~XObject() = default;

void* XObject::native_handle() const {
  return host_signal_ && host_signal_->event ? host_signal_->event->handle() : nullptr;
}

bool XObject::Wait(uint32_t /*wait_reason*/, uint32_t /*processor_mode*/, uint32_t /*alertable*/,
                   uint64_t* timeout) {
  if (!timeout) return WaitFor(std::nullopt);
  // Ten units make a microsecond, so 25 units become 2 microseconds, and fewer than 10 become 0,
  // which merely polls.
  return WaitFor(std::chrono::microseconds(
      static_cast<int64_t>(std::min<uint64_t>(*timeout, INT64_MAX)) / kTimeoutUnitsPerMicrosecond));
}

bool XObject::WaitFor(std::optional<std::chrono::microseconds> timeout) {
  std::unique_lock lock(WaitMutex());
  if (signalled_) {
    // A manual-reset object stays signalled for later waits; otherwise this wait uses the signal
    // up.
    signalled_ = manual_reset_;
    MirrorSignal(/*pulse=*/false);
    return true;
  }
  if (timeout && timeout->count() <= 0) return false;

  Waiter waiter;
  const auto released = [&] { return waiter.released; };
  waiters_.push_back(&waiter);
  if (timeout) {
    waiter.woken.wait_for(lock, *timeout, released);
  } else {
    waiter.woken.wait(lock, released);
  }
  // Released or timed out, the waiter must leave the list before this stack frame ends, or Signal
  // would follow a dangling pointer.
  std::erase(waiters_, &waiter);
  return released();
}

// With the wait lock held.
void XObject::MirrorSignal(bool pulse) {
  if (!host_signal_ || !host_signal_->event) return;
  // For a pulse with signalled_ false, both lines run: the host event is set, then reset at once.
  if (signalled_ || pulse) host_signal_->event->Set();
  if (!signalled_) host_signal_->event->Reset();
}

void XObject::Signal(bool stay_signalled) {
  const std::lock_guard lock(WaitMutex());
  for (Waiter* waiter : waiters_) {
    // A released waiter stays queued until its thread gets the lock back. Skipping it lets a
    // second signal reach the next waiter instead of being spent on the same one.
    if (waiter->released) continue;
    waiter->released = true;
    waiter->woken.notify_one();
    // An auto-reset signal goes straight to this one waiter. signalled_ stays false, so a wait
    // that begins later cannot take it as well.
    if (!manual_reset_) return;
  }
  signalled_ = stay_signalled;
  // Host waiters see a pulse too, as the released guest waiters do.
  MirrorSignal(/*pulse=*/true);
}

void XObject::Unsignal() {
  const std::lock_guard lock(WaitMutex());
  signalled_ = false;
  MirrorSignal(/*pulse=*/false);
}

XThread::XThread(std::string name, std::function<void()> body)
    : XObject(Type::kThread, true), name_(std::move(name)), body_(std::move(body)) {}

void XThread::Resume(uint32_t* suspend_count) {
  const std::lock_guard lock(mutex_);
  const bool was_started = std::exchange(started_, true);
  // Reports the count from before the call: 1 for the call that starts the thread, 0 for later
  // ones, which do nothing else.
  if (suspend_count) *suspend_count = was_started ? 0 : 1;
  if (was_started) return;
  thread_ = std::jthread([this] {
    thread::set_current_thread_name(name_);
    body_();
    // The signal stays and the object is manual-reset, so waits that begin after the body has
    // ended return at once.
    Signal(true);
  });
}

void XThread::Join() {
  const std::lock_guard lock(mutex_);
  if (thread_.joinable()) thread_.join();
}

uint32_t util::ObjectTable::Add(object_ref<XObject> object) {
  const std::lock_guard lock(mutex_);
  objects_.push_back(std::move(object));
  // The handle encodes the position: the first object gets 0xF8000004, the second 0xF8000008.
  return kFirstHandle + static_cast<uint32_t>(objects_.size() - 1) * kHandleStep;
}

object_ref<XObject> util::ObjectTable::LookupObject(uint32_t handle, bool table_locked) const {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (!table_locked) lock.lock();
  // A handle below the first one wraps around to a large index, which the bounds check turns into
  // null: handle 0 gives 33554431. With table_locked, the caller must already hold the table's
  // mutex.
  const size_t index = (handle - kFirstHandle) / kHandleStep;
  return handle % kHandleStep == 0 && index < objects_.size() ? objects_[index] : nullptr;
}

}  // namespace qor::system
