// With kestrane_gpu_passes: writes a timestamp whenever the kind of work changes, and adds the GPU
// time in between to named passes. A frame is read four frames later, so nothing waits.
//
//   timer.Switch({.kind = PassKind::kClears});
//   const PassTimer::Scope scope(timer, {.kind = PassKind::kUploads});  // Switches back later.
//
// While the timer is off every call does nothing. While it is on there is no record thread, and it
// belongs to the renderer thread.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrane/src/device/record_queue.h"
#include "kestrane/src/gpu/device.h"
#include "kestrane/src/renderer/frame_pacing.h"

namespace kestrane::renderer {

enum class PassKind : uint8_t {
  kFrameStart,
  kDraws,
  kClears,
  kResolve,
  kAntialiasing,
  kUpscaler,
  kUploads,
  kPresent,
  kMotionDraws,
  kAmbientOcclusion,
};

struct PassKey {
  enum Flag : uint8_t {
    kDepth = 1 << 0,
    kReduced = 1 << 1,
    kShadow = 1 << 2,
    kNative = 1 << 3,
    kRects = 1 << 4,
    kInView = 1 << 5,
    kAfterView = 1 << 6,
  };

  auto operator<=>(const PassKey&) const = default;

  PassKind kind = PassKind::kFrameStart;
  uint8_t flags = 0;
  // Of the target. These and the rest appear in the pass's name unless they are 0.
  uint32_t width = 0;
  uint32_t height = 0;
  gpu::Format format = gpu::Format::kUnknown;
  uint64_t pixel_program_hash = 0;
};

class PassTimer {
 public:
  class Scope {
   public:
    Scope(PassTimer& timer, const PassKey& key) : timer_(timer), previous_(timer.current_pass_) {
      timer_.Switch(key);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { timer_.SwitchTo(previous_); }

   private:
    PassTimer& timer_;
    const uint32_t previous_;
  };

  void Initialize(gpu::Device& device, RecordQueue& queue);
  bool enabled() const { return queue_ != nullptr; }

  void Switch(const PassKey& key) {
    if (enabled()) SwitchTo(Register(key));
  }
  // Switches, and counts a draw for the pass.
  void CountDraw(const PassKey& key);
  // The upscaler runs in this frame.
  void MarkHeavyFrame() { frames_[current_frame_].heavy = true; }

  // Before each present, with the renderer's busy time in the frame and the time between the last
  // two Present commands.
  void CloseFrame(double cpu_ms, double interval_ms);
  // After each present, and at start-up: adds up the pass frame written kFrameCount presents ago,
  // when its timestamps have arrived, and starts timing the next frame in its place.
  void EndFrame();

  // For the report, each since its last call.
  std::string TakePassList();
  std::string TakeFrameKinds();

 private:
  static constexpr uint32_t kFrameCount = 4;
  static constexpr uint32_t kTimestampCount = 384;

  struct Pass {
    std::string name;
    double gpu_ms = 0;
    uint64_t intervals = 0;
    uint64_t draws = 0;
  };

  struct Frame {
    std::vector<gpu::Ref<gpu::Query>> queries;
    std::vector<uint32_t> pass_ids;  // One for each timestamp written.
    bool overflow = false;
    bool heavy = false;
    double cpu_ms = 0;
    double interval_ms = 0;
  };

  struct FrameKind {
    DurationTotals gpu;
    double cpu_ms = 0;
    DurationTotals present_intervals;
    DurationTotals to_next_end;  // From its end on the GPU to the next frame's.
    double to_next_end_squares = 0;
  };

  struct LastEnd {
    uint64_t timestamp;
    bool heavy;
  };

  uint32_t Register(const PassKey& key);
  void SwitchTo(uint32_t pass);
  void WriteTimestamp();
  bool ReadTimestamps(const Frame& frame);
  void AddUp(const Frame& frame);

  RecordQueue* queue_ = nullptr;
  std::array<Frame, kFrameCount> frames_;
  uint32_t current_frame_ = 0;
  uint32_t current_pass_ = 0;
  std::map<PassKey, uint32_t> pass_indices_;
  std::vector<Pass> passes_;
  std::vector<uint64_t> timestamps_;  // Of the frame being read, in nanoseconds.

  uint32_t frames_read_ = 0;
  uint32_t frames_late_ = 0;
  uint32_t frames_overflowed_ = 0;
  std::array<FrameKind, 2> kinds_;  // Light, then heavy.
  std::optional<LastEnd> last_end_;
};

}  // namespace kestrane::renderer
