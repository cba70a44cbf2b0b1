#include "qor/system/xobject.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "qor/thread.h"

namespace qor::system {
namespace {

constexpr uint32_t kFirstHandle = 0xF8000004;
constexpr uint32_t kHandleStep = 4;

// One lock for all objects is what lets a thread wait for several at once.
std::mutex& WaitMutex() {
  static auto& mutex = *new std::mutex;
  return mutex;
}

}  // namespace

struct XObject::Waiter {
  std::condition_variable woken;
  XObject* released_by = nullptr;
};

bool XObject::Wait(Timeout timeout) {
  XObject* const self[] = {this};
  return WaitAny(self, timeout).has_value();
}

std::optional<size_t> XObject::WaitAny(std::span<XObject* const> objects, Timeout timeout) {
  std::unique_lock lock(WaitMutex());
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]->signalled_) continue;
    objects[i]->signalled_ = objects[i]->manual_reset_;
    return i;
  }
  if (timeout && timeout->count() <= 0) return std::nullopt;

  Waiter waiter;
  const auto released = [&] { return waiter.released_by != nullptr; };
  for (XObject* object : objects) object->waiters_.push_back(&waiter);
  if (timeout) {
    waiter.woken.wait_for(lock, *timeout, released);
  } else {
    waiter.woken.wait(lock, released);
  }
  for (XObject* object : objects) std::erase(object->waiters_, &waiter);
  if (!released()) return std::nullopt;
  return std::ranges::find(objects, waiter.released_by) - objects.begin();
}

void XObject::Signal(bool stay_signalled) {
  const std::lock_guard lock(WaitMutex());
  for (Waiter* waiter : waiters_) {
    if (waiter->released_by) continue;
    waiter->released_by = this;
    waiter->woken.notify_one();
    if (!manual_reset_) return;
  }
  signalled_ = stay_signalled;
}

void XObject::Unsignal() {
  const std::lock_guard lock(WaitMutex());
  signalled_ = false;
}

XThread::XThread(std::string name, std::function<void()> body)
    : XObject(Type::kThread, true), name_(std::move(name)), body_(std::move(body)) {}

void XThread::Resume() {
  const std::lock_guard lock(mutex_);
  if (std::exchange(started_, true)) return;
  thread_ = std::jthread([this] {
    thread::set_current_thread_name(name_);
    body_();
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
  return kFirstHandle + static_cast<uint32_t>(objects_.size() - 1) * kHandleStep;
}

object_ref<XObject> util::ObjectTable::LookupObject(uint32_t handle) const {
  const std::lock_guard lock(mutex_);
  const size_t index = (handle - kFirstHandle) / kHandleStep;
  return handle % kHandleStep == 0 && index < objects_.size() ? objects_[index] : nullptr;
}

}  // namespace qor::system
