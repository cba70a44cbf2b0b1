#include "platform/wait_objects.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

using std::chrono::nanoseconds;

// What a WaitHandle points at: a descriptor that polls readable while the object is signalled.
struct Waitable {
  int fd = -1;
  // Reading the descriptor takes the signal; another waiter may have been first.
  bool takes_signal = false;

  bool Take() const {
    uint64_t count = 0;
    return read(fd, &count, sizeof count) == sizeof count;
  }
};

class Descriptor {
 public:
  explicit Descriptor(Waitable waitable) : waitable_(waitable) {}
  Descriptor(const Descriptor&) = delete;
  ~Descriptor() { close(waitable_.fd); }

  const Waitable& waitable() const { return waitable_; }
  WaitHandle handle() const { return const_cast<Waitable*>(&waitable_); }

 private:
  Waitable waitable_;
};

// -1 waits for ever.
std::optional<size_t> PollAny(std::span<const WaitHandle> handles, int timeout_ms) {
  std::vector<pollfd> polled;
  for (const WaitHandle handle : handles) {
    polled.push_back({.fd = static_cast<const Waitable*>(handle)->fd, .events = POLLIN});
  }
  for (;;) {
    const int ready = poll(polled.data(), polled.size(), timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    for (size_t i = 0; i < polled.size(); ++i) {
      if (!(polled[i].revents & POLLIN)) continue;
      const auto* waitable = static_cast<const Waitable*>(handles[i]);
      if (!waitable->takes_signal || waitable->Take()) return i;
    }
    // Every signal that woke this wait went to another waiter first.
    if (timeout_ms >= 0) return std::nullopt;
  }
}

class EventfdEvent final : public WaitEvent {
 public:
  EventfdEvent(int fd, bool manual_reset)
      : descriptor_({.fd = fd, .takes_signal = !manual_reset}) {}

  void Set() override {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(descriptor_.waitable().fd, &one, sizeof one);
  }
  void Reset() override { descriptor_.waitable().Take(); }

  bool Wait(nanoseconds timeout) override {
    const WaitHandle self[] = {handle()};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (PollAny(self, static_cast<int>(std::max<int64_t>(left.count(), 0)))) return true;
      if (left.count() <= 0) return false;
    }
  }

  WaitHandle handle() const override { return descriptor_.handle(); }

 private:
  Descriptor descriptor_;
};

class TimerfdTimer final : public WaitTimer {
 public:
  explicit TimerfdTimer(int fd) : descriptor_({.fd = fd, .takes_signal = true}) {}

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
  return PollAny(handles, -1);
}

}  // namespace platform
