/*
 * Runs a CommandProcessor on its own thread and carries its events to guest memory and to the
 * installed callbacks. Submit queues buffers, Run takes them in batches, and the Listener methods
 * pass a gate before they write a fence, write a sample count or report a swap. mutex_ guards the
 * queue, the running flag, the marker function and the gamma ramp, while callback_mutex_ guards
 * the other callbacks. Setup must come before Submit, which drops work while the system is not
 * running.
 */
#include "standin/gpu_plugin/headless_graphics_system.h"

#include <algorithm>
#include <limits>

#include "qor/thread.h"
#include "standin/runtime/base/status.h"
#include "standin/runtime/system/memory_layout.h"
#include "standin/support/byte_order.h"

namespace qor::gpu {

HeadlessGraphicsSystem::~HeadlessGraphicsSystem() {
  HeadlessGraphicsSystem::Shutdown();
}

uint32_t HeadlessGraphicsSystem::SetupPresentation(ui::WindowedAppContext& /*context*/) {
  return kStatusSuccess;
}

uint32_t HeadlessGraphicsSystem::Setup(memory::Memory& memory) {
  // Refuses a second start while a thread exists; after Shutdown has joined it, Setup may be
  // called again.
  if (thread_.joinable()) return kStatusUnsuccessful;
  memory_ = &memory;
  running_ = true;
  constexpr size_t kUsualBacklog = 256;
  queue_.reserve(kUsualBacklog);
  thread_ = std::thread(&HeadlessGraphicsSystem::Run, this);
  return kStatusSuccess;
}

void HeadlessGraphicsSystem::Shutdown() {
  {
    const std::lock_guard lock(mutex_);
    // Changed under the lock so that a waiter cannot check the old value and then miss the
    // wake-up. The lock is released before the join, because the thread needs it to finish.
    running_ = false;
  }
  work_arrived_.notify_one();
  fence_passed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HeadlessGraphicsSystem::Submit(uint32_t address, uint32_t dwords) {
  {
    const std::lock_guard lock(mutex_);
    if (!running_) return;
    Submission& submission = queue_.emplace_back(Submission{address, dwords, std::nullopt});
    // Taken under the same lock as the queue position, so markers are drawn in queue order. The
    // function must not call back into a method that locks mutex_.
    if (gate_marker_) submission.marker = gate_marker_();
  }
  work_arrived_.notify_one();
}

bool HeadlessGraphicsSystem::WaitForFence(uint32_t address, uint32_t value) {
  std::unique_lock lock(mutex_);
  fence_passed_.wait(lock, [&] {
    // The guest word is big-endian. Shutdown also ends the wait, and the result is then false
    // whatever the fence holds.
    return !running_ || pm4::FencePassed(support::ByteSwap(GuestWord(address).load()), value);
  });
  return running_;
}

bool HeadlessGraphicsSystem::SetHostRendering(bool enabled) {
  host_rendering_ = enabled;
  return true;
}

template <typename Function, typename User>
bool HeadlessGraphicsSystem::Install(Callback<Function, User>& slot, Function function, User user) {
  // Waits for a callback in progress, so a callback that installs another one would deadlock.
  const std::lock_guard lock(callback_mutex_);
  slot = {function, user};
  return true;
}

bool HeadlessGraphicsSystem::SetDrawObserver(DrawObserver observer, const void* user) {
  return Install(draw_observer_, observer, user);
}

bool HeadlessGraphicsSystem::SetOcclusionQueryCallback(SampleCountCallback callback, void* user) {
  return Install(sample_count_, callback, user);
}

bool HeadlessGraphicsSystem::SetSignalGate(SignalGate gate, void* /*user*/) {
  const std::lock_guard lock(callback_mutex_);
  signal_gate_ = gate;
  return true;
}

bool HeadlessGraphicsSystem::SetPreciseGate(GateMarker marker, GateWait wait, void* user) {
  // The wait function goes in first, so that it is in place before the first submission marked by
  // the new function. The two locks are held one after the other, never together.
  Install(gate_wait_, wait, user);
  const std::lock_guard lock(mutex_);
  gate_marker_ = marker;
  return true;
}

bool HeadlessGraphicsSystem::SetSwapCallback(SwapCallback callback, void* user) {
  return Install(swap_callback_, callback, user);
}

bool HeadlessGraphicsSystem::GetSwapCounts(uint64_t* written, uint64_t* executed) {
  *executed = swaps_executed_;  // First, so that it never exceeds the other.
  *written = swaps_written_;
  return true;
}

bool HeadlessGraphicsSystem::GetGammaRamp(system::GammaRamp* ramp) {
  const std::lock_guard lock(mutex_);
  *ramp = gamma_;
  return true;
}

void HeadlessGraphicsSystem::Run() {
  thread::set_current_thread_name("GPU commands");
  CommandProcessor processor(*memory_, *this);
  std::vector<Submission> batch;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      work_arrived_.wait(lock, [&] { return !running_ || !queue_.empty(); });
      // Tested before the queue is looked at: on shutdown, queued submissions are dropped, while a
      // batch already taken is finished first.
      if (!running_) return;
      // Copying instead of moving the vector leaves queue_ its reserved capacity, so Submit seldom
      // allocates under the lock.
      batch.assign(queue_.begin(), queue_.end());
      queue_.clear();
    }
    for (const Submission& submission : batch) {
      current_marker_ = submission.marker;
      processor.Execute(submission.address, submission.dwords);
    }
  }
}

void HeadlessGraphicsSystem::PassGate(SignalKind kind) {
  const std::lock_guard lock(callback_mutex_);
  // The precise gate takes precedence over the simple one. Either may block here, which holds back
  // the signal that follows.
  if (gate_wait_.function) {
    gate_wait_.function(gate_wait_.user, current_marker_.value_or(0),
                        static_cast<uint8_t>(current_marker_ ? kind : SignalKind::kUnmarked));
  } else if (signal_gate_) {
    signal_gate_();
  }
}

// The guest polls the words that the GPU writes.
std::atomic_ref<uint32_t> HeadlessGraphicsSystem::GuestWord(uint32_t address) const {
  // The address is rounded down to a dword, as atomic_ref needs an aligned object.
  return std::atomic_ref(
      *reinterpret_cast<uint32_t*>(memory::TranslatePhysical(*memory_, address & ~3u)));
}

void HeadlessGraphicsSystem::OnDraw(const system::DrawObservation& draw) {
  const std::lock_guard lock(callback_mutex_);
  if (draw_observer_.function) draw_observer_.function(draw_observer_.user, &draw);
}

void HeadlessGraphicsSystem::OnFence(uint32_t address, uint32_t value) {
  // Passed before mutex_ is taken, so that a blocking gate does not stall threads that submit.
  PassGate(SignalKind::kFence);
  {
    const std::lock_guard lock(mutex_);
    // Stored under the lock that WaitForFence holds while it checks, or its wake-up could be lost.
    GuestWord(address) = support::ByteSwap(value);
  }
  fence_passed_.notify_all();
}

void HeadlessGraphicsSystem::OnSampleCountWanted(uint32_t address) {
  // PassGate locks callback_mutex_ itself, so it must return before the lock below is taken.
  PassGate(SignalKind::kSampleCount);
  const std::lock_guard lock(callback_mutex_);
  uint64_t samples = 0;
  if (!sample_count_.function || !sample_count_.function(sample_count_.user, address, &samples)) {
    samples = kFakeSampleCount;
  }
  // Saturates instead of wrapping: 5,000,000,000 samples are reported as 4,294,967,295, not as
  // 705,032,704.
  samples = std::min<uint64_t>(samples, std::numeric_limits<uint32_t>::max());
  GuestWord(address) = support::ByteSwap(static_cast<uint32_t>(samples));
}

void HeadlessGraphicsSystem::OnSwap() {
  PassGate(SignalKind::kSwap);
  // Counted before the callbacks, so that GetSwapCounts called from them includes this swap.
  const uint64_t executed = ++swaps_executed_;
  if (host_rendering_) OnFrameSwapped();
  const std::lock_guard lock(callback_mutex_);
  if (swap_callback_.function) swap_callback_.function(swap_callback_.user, executed);
}

void HeadlessGraphicsSystem::OnGammaRamp(const system::GammaRamp& ramp) {
  const std::lock_guard lock(mutex_);
  gamma_ = ramp;
}

}  // namespace qor::gpu
