// Small pieces of state that hooks share between threads.
#pragma once

#include <atomic>
#include <chrono>

namespace halvorn {

// When the game last did something that it does in every frame of some state, such as a song. The
// state ends by itself a quarter of a second after the last frame.
class Stamp {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLifetime{250};

  void Touch(Clock::time_point now = Clock::now()) { fresh_until_ = now + kLifetime; }
  bool IsFresh(Clock::time_point now = Clock::now()) const { return now < fresh_until_.load(); }

 private:
  std::atomic<Clock::time_point> fresh_until_;
};

// For a message that a hook would otherwise write in every frame.
class Once {
 public:
  // True for exactly one call.
  bool First() { return !done_.load(std::memory_order_relaxed) && !done_.exchange(true); }

 private:
  std::atomic<bool> done_ = false;
};

// Likewise, for a message that is worth a few repeats.
class AtMost {
 public:
  explicit constexpr AtMost(int times) : left_(times) {}

  // True for the first so many calls.
  bool Take() { return left_.load(std::memory_order_relaxed) > 0 && left_.fetch_sub(1) > 0; }

 private:
  std::atomic<int> left_;
};

}  // namespace halvorn
