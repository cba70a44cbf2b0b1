// Carries commands from the game's render thread, the producer, to their consumer, without a lock
// or an allocation on the way.
//
//   Command& command = ring.Acquire();
//   command.kind = CommandKind::kClear;
//   ring.Publish(Fence::kFull);
//
// The consumer runs on a thread of the ring's own or, in inline mode, inside Publish.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kestrane/src/renderer/command.h"

namespace kestrane::renderer {

class CommandRing {
 public:
  static constexpr uint32_t kSlotCount = 4096;
  // The longest that Stop waits for the consumer, so that a stuck driver cannot hold up the exit.
  static constexpr std::chrono::seconds kStopPatience{1};
  // An index beyond every command.
  static constexpr uint64_t kEverything = ~uint64_t{0};

  // Without a full barrier a publish is cheaper, but may miss a consumer that is falling asleep.
  // The next Acquire wakes it then, or its own timeout.
  enum class Fence : bool { kNone, kFull };

  struct WaitStats {
    uint64_t count = 0;
    double milliseconds = 0;
  };

  struct Stats {
    WaitStats producer;  // For a free slot.
    WaitStats gate;      // In WaitIdle and WaitUntil.
    uint64_t precise_waits = 0;
    uint64_t precise_saved = 0;  // The commands that those did not have to wait for.
    uint64_t consumer_sleeps = 0;
  };

  ~CommandRing() { static_cast<void>(Stop()); }

  // Once. `idle` may be empty; otherwise the consumer's thread calls it whenever it has run out of
  // commands, and every few milliseconds from then on.
  void Start(bool threaded, std::function<void(Command&)> consumer, std::function<void()> idle);
  // Lets the consumer finish what is published, and ends its thread. False when one command holds
  // it up for a second: the thread is abandoned then, so neither the ring nor anything that the
  // consumer uses may be destroyed.
  [[nodiscard]] bool Stop();
  // For a process that is about to be ended at once: the consumer finishes the command under way,
  // inline too, and executes no other; its thread ends. Waiters are let go at once, the producer
  // once that command has ended. False when it still runs at `deadline`; then, as after a failed
  // Stop, nothing may be destroyed.
  [[nodiscard]] bool Halt(std::chrono::steady_clock::time_point deadline);
  bool threaded() const { return threaded_; }

  // For the producer.

  // Waits while the ring is full.
  Command& Acquire();
  void Publish(Fence fence);

  // For the consumer.

  uint64_t executing_index() const { return executing_index_; }
  // The command `distance` after the one being executed; null unless it is published.
  const Command* Peek(uint32_t distance) const;

  // For any thread. Waits return at once in inline mode, after Stop and from Halt on.

  // The commands published so far, for the producer; kEverything for any other thread.
  uint64_t CurrentWriteIndex() const;
  // Waits for the first `index` commands, as far as they are published.
  void WaitUntil(uint64_t index);
  void WaitIdle() { WaitUntil(kEverything); }
  // Makes a sleeping consumer call `idle` now.
  void Wake();
  // The counts since the last call.
  Stats TakeStats();

 private:
  enum class Phase : uint8_t { kStopped, kRunning, kDraining, kHalting };

  struct WaitCounter {
    WaitStats TakeWaitStats();

    std::atomic<uint64_t> count = 0;
    std::atomic<uint64_t> nanoseconds = 0;
  };

  // Asks the consumer's thread to end in `phase`, and joins it if it does by the deadline.
  bool End(Phase phase, std::chrono::steady_clock::time_point deadline);
  Command& Slot(uint64_t index) { return slots_[index % kSlotCount]; }
  void RecycleStorageInto(Command& command);
  // Around a command that Publish executes inline; false once the ring is halted.
  bool BeginInline();
  void EndInline();
  void SignalIfSleeping();
  void WaitFor(uint64_t target, WaitCounter& counter);
  void Run();
  void ExecuteNext(uint64_t written);  // The write index that the caller read.
  void WaitForWork();

  std::vector<Command> slots_;
  std::function<void(Command&)> consumer_;
  std::function<void()> idle_;
  bool threaded_ = false;

  // Both count from the start of the run. Each group below is written by one side, and has a cache
  // line to itself.
  alignas(kCacheLineBytes) std::atomic<uint64_t> write_index_ = 0;
  alignas(kCacheLineBytes) std::atomic<uint64_t> read_index_ = 0;

  alignas(kCacheLineBytes) uint64_t cached_read_index_ = 0;
  uint64_t recycled_index_ = 0;  // Earlier commands have given up their vectors' storage.
  bool unfenced_pending_ = false;

  alignas(kCacheLineBytes) uint64_t executing_index_ = 0;

  alignas(kCacheLineBytes) std::atomic<Phase> phase_ = Phase::kStopped;
  std::atomic<bool> sleeping_ = false;
  std::atomic<bool> wake_ = false;
  bool executing_inline_ = false;                    // Guarded by the mutex.
  std::atomic<uint64_t> wait_target_ = kEverything;  // The lowest that any waiter needs.

  std::mutex mutex_;  // Only for sleeping and waking, and inline for a halt.
  std::condition_variable work_cv_;
  std::condition_variable done_cv_;
  std::thread thread_;

  WaitCounter producer_waits_;
  WaitCounter gate_waits_;
  std::atomic<uint64_t> precise_waits_ = 0;
  std::atomic<uint64_t> precise_saved_ = 0;
  std::atomic<uint64_t> consumer_sleeps_ = 0;
};

}  // namespace kestrane::renderer
