#include "kestrane/src/renderer/command_ring.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/threads.h"
#include "qor/thread.h"

namespace kestrane::renderer {
namespace {

using namespace std::chrono_literals;

constexpr auto kSleepSlice = 5ms;
constexpr uint32_t kConsumerSpins = 1024;
constexpr uint32_t kWaiterSpins = 4096;
// A waiter spins only for a consumer that is this few commands short.
constexpr uint64_t kShortWait = 8;
// The producer reads the consumer's cache line at one command in this many.
constexpr uint64_t kReadIndexRefresh = 64;

constinit thread_local const CommandRing* produced_ring = nullptr;

template <typename Condition>
bool SpinUntil(uint32_t pauses, Condition condition) {
  constexpr uint32_t kPausesPerTest = 4;
  for (uint32_t spun = 0; spun < pauses; spun += kPausesPerTest) {
    if (condition()) return true;
    for (uint32_t i = 0; i < kPausesPerTest; ++i) platform::CpuPause();
  }
  return condition();
}

}  // namespace

void CommandRing::Start(bool threaded, std::function<void(Command&)> consumer,
                        std::function<void()> idle) {
  slots_.resize(kSlotCount);
  consumer_ = std::move(consumer);
  idle_ = std::move(idle);
  threaded_ = threaded;
  if (!threaded) return;
  phase_ = Phase::kRunning;
  thread_ = std::thread(&CommandRing::Run, this);
}

bool CommandRing::Stop() {
  // One second in all, even while commands still run: exit is never held up for longer.
  return End(Phase::kDraining, std::chrono::steady_clock::now() + kStopPatience);
}

bool CommandRing::Halt(std::chrono::steady_clock::time_point deadline) {
  if (threaded_) return End(Phase::kHalting, deadline);
  std::unique_lock lock(mutex_);
  phase_ = Phase::kHalting;
  return done_cv_.wait_until(lock, deadline, [&] { return !executing_inline_; });
}

bool CommandRing::End(Phase phase, std::chrono::steady_clock::time_point deadline) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(mutex_);
  phase_ = phase;
  work_cv_.notify_all();
  done_cv_.notify_all();  // Waiters watch for a halt too.
  if (!done_cv_.wait_until(lock, deadline, [&] { return phase_ == Phase::kStopped; })) {
    // A halted ring still has a producer, which must not overwrite the command under way: the
    // consumer marks the ring stopped itself once that command has ended.
    if (phase == Phase::kDraining) {
      phase_ = Phase::kStopped;
      done_cv_.notify_all();
    }
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

Command& CommandRing::Acquire() {
  produced_ring = this;
  if (std::exchange(unfenced_pending_, false)) SignalIfSleeping();

  const uint64_t index = write_index_.load(std::memory_order_relaxed);
  if (threaded_ && index - cached_read_index_ >= kSlotCount) {
    WaitFor(index - kSlotCount + 1, producer_waits_);
    cached_read_index_ = read_index_;
  }
  if (index % kReadIndexRefresh == 0) cached_read_index_ = read_index_;

  Command& command = Slot(index);
  RecycleStorageInto(command);
  command.Reset();
  return command;
}

// Sooner or later every buffer grows to the largest command. Passing them on from executed commands
// keeps only as many as are ever in flight, and not one for each slot.
void CommandRing::RecycleStorageInto(Command& command) {
  if (recycled_index_ == cached_read_index_) return;
  Command& executed = Slot(recycled_index_++);
  command.writes.swap(executed.writes);
  command.inline_bytes.swap(executed.inline_bytes);
}

void CommandRing::Publish(Fence fence) {
  const uint64_t index = write_index_.load(std::memory_order_relaxed);
  if (!threaded_) {
    if (!BeginInline()) return;
    executing_index_ = index;
    consumer_(Slot(index));
    EndInline();
    write_index_.store(index + 1, std::memory_order_relaxed);
    read_index_.store(index + 1, std::memory_order_relaxed);
    return;
  }

  if (fence == Fence::kFull) {
    write_index_.store(index + 1, std::memory_order_seq_cst);
  } else {
    write_index_.store(index + 1, std::memory_order_release);
    unfenced_pending_ = true;
  }
  SignalIfSleeping();

  const auto* next = reinterpret_cast<const char*>(&Slot(index + 1));
  for (size_t offset = 0; offset < sizeof(Command); offset += kCacheLineBytes) {
    __builtin_prefetch(next + offset, /*write=*/1);
  }
}

bool CommandRing::BeginInline() {
  const std::lock_guard lock(mutex_);
  executing_inline_ = phase_ != Phase::kHalting;
  return executing_inline_;
}

void CommandRing::EndInline() {
  {
    const std::lock_guard lock(mutex_);
    executing_inline_ = false;
  }
  done_cv_.notify_all();
}

const Command* CommandRing::Peek(uint32_t distance) const {
  const uint64_t index = executing_index_ + distance;
  if (!threaded_ || distance >= kSlotCount || index >= write_index_) return nullptr;
  return &slots_[index % kSlotCount];
}

uint64_t CommandRing::CurrentWriteIndex() const {
  return produced_ring == this ? write_index_.load(std::memory_order_relaxed) : kEverything;
}

void CommandRing::WaitUntil(uint64_t index) {
  if (!threaded_) return;
  const uint64_t published = write_index_;
  if (index < published) {
    ++precise_waits_;
    precise_saved_ += published - index;
  }
  WaitFor(std::min(index, published), gate_waits_);
}

void CommandRing::Wake() {
  wake_ = true;
  SignalIfSleeping();
}

CommandRing::WaitStats CommandRing::WaitCounter::TakeWaitStats() {
  const std::chrono::nanoseconds waited(nanoseconds.exchange(0));
  return {count.exchange(0), std::chrono::duration<double, std::milli>(waited).count()};
}

CommandRing::Stats CommandRing::TakeStats() {
  return {producer_waits_.TakeWaitStats(), gate_waits_.TakeWaitStats(), precise_waits_.exchange(0),
          precise_saved_.exchange(0), consumer_sleeps_.exchange(0)};
}

void CommandRing::SignalIfSleeping() {
  if (!sleeping_) return;
  const std::lock_guard lock(mutex_);
  work_cv_.notify_one();
}

void CommandRing::WaitFor(uint64_t target, WaitCounter& counter) {
  const auto reached = [&] { return read_index_ >= target; };
  // A halt lets the gates go at once, but the producer only once the consumer has left its slots.
  const bool producer = &counter == &producer_waits_;
  const auto executing = [&] {
    const Phase phase = phase_;
    return phase == Phase::kRunning || phase == Phase::kDraining ||
           (producer && phase == Phase::kHalting);
  };
  if (reached() || !executing()) return;

  const auto start = std::chrono::steady_clock::now();
  if (read_index_ + kShortWait < target || !SpinUntil(kWaiterSpins, reached)) {
    std::unique_lock lock(mutex_);
    while (executing()) {
      // Before the test, or the consumer could pass the target unnoticed.
      wait_target_ = std::min<uint64_t>(wait_target_, target);
      if (reached()) break;
      done_cv_.wait_for(lock, kSleepSlice);
    }
  }
  ++counter.count;
  counter.nanoseconds += std::chrono::nanoseconds(std::chrono::steady_clock::now() - start).count();
}

void CommandRing::Run() {
  qor::thread::set_current_thread_name("Kestrane");
  for (Phase phase; (phase = phase_) != Phase::kStopped && phase != Phase::kHalting;) {
    if (const uint64_t written = write_index_; written != executing_index_) {
      ExecuteNext(written);
    } else if (phase == Phase::kDraining) {
      break;
    } else {
      WaitForWork();
      wake_ = false;
      if (idle_ && phase_ != Phase::kHalting) idle_();
    }
  }
  const std::lock_guard lock(mutex_);
  phase_ = Phase::kStopped;
  done_cv_.notify_all();
}

void CommandRing::ExecuteNext(uint64_t written) {
  // Published commands stay as they are until they have been executed.
  const uint64_t index = executing_index_;
  PrefetchCommands(index + 1 < written ? &Slot(index + 1) : nullptr,
                   index + 2 < written ? &Slot(index + 2) : nullptr);
  consumer_(Slot(index));
  read_index_ = ++executing_index_;
  if (executing_index_ < wait_target_) return;
  const std::lock_guard lock(mutex_);
  wait_target_ = kEverything;
  done_cv_.notify_all();
}

void CommandRing::WaitForWork() {
  const auto has_work = [&] { return write_index_ != executing_index_; };
  if (SpinUntil(kConsumerSpins, has_work)) return;

  std::unique_lock lock(mutex_);
  sleeping_ = true;
  ++consumer_sleeps_;
  while (!has_work() && !wake_ && phase_ == Phase::kRunning) {
    work_cv_.wait_for(lock, kSleepSlice);
    if (idle_) break;
  }
  sleeping_ = false;
}

}  // namespace kestrane::renderer
