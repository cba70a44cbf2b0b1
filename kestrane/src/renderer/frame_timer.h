// The GPU's time for each frame. A frame's query is read when its turn comes again, so nothing
// waits. Begin and End are for the thread that has the context.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/renderer/frame_pacing.h"

namespace kestrane::renderer {

class FrameTimer {
 public:
  struct Stats {
    DurationTotals frames;
    uint32_t late = 0;  // Not finished when they were read.
  };

  // The timer stays off on a device without duration queries.
  void Initialize(gpu::Device& device);

  // After each present. Returns the milliseconds of the earlier frame that it has read, if any.
  std::optional<double> Begin(gpu::Context& context);
  // Before each present.
  void End(gpu::Context& context);

  // The counts since the last call. Any thread.
  Stats TakeStats();

 private:
  static constexpr uint32_t kQueryCount = 32;

  struct Slot {
    gpu::Ref<gpu::Query> query;
    bool pending = false;
  };

  std::array<Slot, kQueryCount> slots_;
  uint32_t position_ = 0;
  bool enabled_ = false;
  bool began_ = false;

  std::mutex mutex_;
  Stats stats_;
};

}  // namespace kestrane::renderer
