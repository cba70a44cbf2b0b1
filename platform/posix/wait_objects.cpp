#include "platform/wait_objects.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

using std::chrono::nanoseconds;

enum class Kind { kManualEvent, kEvent, kTimer };

// What a WaitHandle points at: a descriptor that polls readable while the object is signalled.
struct Waitable {
  int fd = -1;
  Kind kind = Kind::kManualEvent;
  // Names this object for as long as the process runs, where the descriptor's number is reused
  // once it is closed.
  uint64_t serial = 0;

  // Reading the descriptor takes the signal; another waiter may have been first.
  bool TakesSignal() const { return kind != Kind::kManualEvent; }
  bool Take() const {
    uint64_t count = 0;
    return read(fd, &count, sizeof count) == sizeof count;
  }
};

const Waitable& Of(WaitHandle handle) {
  return *static_cast<const Waitable*>(handle);
}

uint64_t NextSerial() {
  static std::atomic<uint64_t> last = 0;
  return ++last;
}

class Descriptor {
 public:
  Descriptor(int fd, Kind kind) : waitable_{.fd = fd, .kind = kind, .serial = NextSerial()} {}
  Descriptor(const Descriptor&) = delete;
  ~Descriptor() { close(waitable_.fd); }

  const Waitable& waitable() const { return waitable_; }
  WaitHandle handle() const { return const_cast<Waitable*>(&waitable_); }

 private:
  Waitable waitable_;
};

// The epoll set of the handles that a thread last waited on, kept because a thread tends to wait
// on the same ones again. An event that one wait takes is registered exclusively, so that its
// signal wakes one waiting thread where poll would wake them all. A manual-reset event wakes
// every waiter, and so does a timer: a thread that leaves a timer's signal to another handle could
// not pass the wake-up on, as it does an event's.
class KeptSet {
 public:
  KeptSet() = default;
  KeptSet(const KeptSet&) = delete;
  ~KeptSet() { Drop(); }

  // -1 waits for ever. Nothing when the wait failed or, with a time-out, nothing was taken.
  std::optional<size_t> Wait(std::span<const WaitHandle> handles, int timeout_ms) {
    if (!Holds(handles) && !Register(handles)) return std::nullopt;
    for (;;) {
      const int count =
          epoll_wait(epoll_, ready_.data(), static_cast<int>(ready_.size()), timeout_ms);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return std::nullopt;
      const auto woken = std::span(ready_).first(count);
      // The lowest index that is signalled answers, as on Windows.
      std::ranges::sort(woken, {}, [](const epoll_event& event) { return event.data.u64; });
      std::optional<size_t> taken;
      for (const epoll_event& event : woken) {
        const size_t index = event.data.u64;
        const Waitable& waitable = Of(handles[index]);
        if (!taken) {
          if (!waitable.TakesSignal() || waitable.Take()) taken = index;
        } else if (waitable.kind == Kind::kEvent) {
          // The kernel may have woken this thread alone for it. Writing zero changes no count,
          // but wakes another waiter to take the signal left.
          const uint64_t zero = 0;
          [[maybe_unused]] const auto written = write(waitable.fd, &zero, sizeof zero);
        }
      }
      if (taken) return taken;
      // Every signal that woke this wait went to another waiter first.
      if (timeout_ms >= 0) return std::nullopt;
    }
  }

 private:
  bool Holds(std::span<const WaitHandle> handles) const {
    return epoll_ >= 0 && std::ranges::equal(handles, serials_, {},
                                             [](WaitHandle handle) { return Of(handle).serial; });
  }

  // An exclusive registration cannot be modified, so a new set starts over.
  bool Register(std::span<const WaitHandle> handles) {
    Drop();
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) return false;
    for (size_t i = 0; i < handles.size(); ++i) {
      const Waitable& waitable = Of(handles[i]);
      epoll_event event = {.events = EPOLLIN, .data = {.u64 = i}};
      if (waitable.kind == Kind::kEvent) event.events |= EPOLLEXCLUSIVE;
      // A handle given twice answers with its first index.
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, waitable.fd, &event) != 0 && errno != EEXIST) {
        Drop();
        return false;
      }
      serials_.push_back(waitable.serial);
    }
    // epoll_wait refuses room for no events, so an empty wait fails as on Windows.
    ready_.resize(handles.size());
    return true;
  }

  void Drop() {
    if (epoll_ >= 0) close(epoll_);
    epoll_ = -1;
    serials_.clear();
  }

  int epoll_ = -1;
  std::vector<uint64_t> serials_;
  std::vector<epoll_event> ready_;
};

class EventfdEvent final : public WaitEvent {
 public:
  EventfdEvent(int fd, bool manual_reset)
      : descriptor_(fd, manual_reset ? Kind::kManualEvent : Kind::kEvent) {}

  void Set() override {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(descriptor_.waitable().fd, &one, sizeof one);
  }
  void Reset() override { descriptor_.waitable().Take(); }

  bool Wait(nanoseconds timeout) override {
    // Apart from the set of WaitForAny, which a thread that does both would otherwise rebuild.
    thread_local KeptSet kept;
    const WaitHandle self[] = {handle()};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (kept.Wait(self, static_cast<int>(std::max<int64_t>(left.count(), 0)))) return true;
      if (left.count() <= 0) return false;
    }
  }

  WaitHandle handle() const override { return descriptor_.handle(); }

 private:
  Descriptor descriptor_;
};

class TimerfdTimer final : public WaitTimer {
 public:
  explicit TimerfdTimer(int fd) : descriptor_(fd, Kind::kTimer) {}

  bool Arm(nanoseconds after) override {
    // A zero time would disarm the timer instead.
    after = std::max(after, nanoseconds(1));
    itimerspec time = {};
    time.it_value.tv_sec = after.count() / 1'000'000'000;
    time.it_value.tv_nsec = after.count() % 1'000'000'000;
    return timerfd_settime(descriptor_.waitable().fd, 0, &time, nullptr) == 0;
  }

  WaitHandle handle() const override { return descriptor_.handle(); }

 private:
  Descriptor descriptor_;
};

}  // namespace

std::unique_ptr<WaitEvent> WaitEvent::Create(bool manual_reset) {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return nullptr;
  return std::make_unique<EventfdEvent>(fd, manual_reset);
}

std::unique_ptr<WaitTimer> WaitTimer::Create() {
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0) return nullptr;
  return std::make_unique<TimerfdTimer>(fd);
}

std::optional<size_t> WaitForAny(std::span<const WaitHandle> handles) {
  thread_local KeptSet kept;
  return kept.Wait(handles, -1);
}

}  // namespace platform
