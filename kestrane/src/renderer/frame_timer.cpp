/*
 * Times frames on the GPU with a ring of queries: Begin reads and reopens the slot at position_,
 * End closes it and steps on, so a result is read 32 completed pairs after it was begun.
 */
#include "kestrane/src/renderer/frame_timer.h"

#include <utility>

#include "kestrane/src/renderer/tick_clock.h"

namespace kestrane::renderer {

void FrameTimer::Initialize(gpu::Device& device) {
  if (!device.features().timestamps) return;
  for (Slot& slot : slots_) {
    slot.query = device.CreateQuery(gpu::QueryType::kDuration);
    if (!slot.query) return;
  }
  enabled_ = true;
}

std::optional<double> FrameTimer::Begin(gpu::Context& context) {
  if (!enabled_) return std::nullopt;
  Slot& slot = slots_[position_];
  std::optional<double> milliseconds;
  if (std::exchange(slot.pending, false)) {
    const std::lock_guard lock(mutex_);
    if (const std::optional<uint64_t> nanoseconds = slot.query->Result()) {
      milliseconds = *nanoseconds / kNanosecondsPerMillisecond;
      stats_.frames.Add(*milliseconds);
    } else {
      // A late result is dropped, since the query is begun again just below.
      ++stats_.late;
    }
  }
  context.BeginQuery(*slot.query);
  began_ = true;
  return milliseconds;
}

void FrameTimer::End(gpu::Context& context) {
  // An End without a Begin, as before the first present, leaves position_ where it is.
  if (!std::exchange(began_, false)) return;
  Slot& slot = slots_[position_];
  context.EndQuery(*slot.query);
  slot.pending = true;
  position_ = (position_ + 1) % kQueryCount;
}

FrameTimer::Stats FrameTimer::TakeStats() {
  const std::lock_guard lock(mutex_);
  return std::exchange(stats_, {});
}

}  // namespace kestrane::renderer
