// The renderer's graphics device: the GPU chosen by the options, its record queue, the swap chain
// on the game's window, and the fence that keeps the processor at most two frames ahead.
//
// Make an empty one and call Create. It belongs to the thread that executes renderer commands;
// Present and FinishFrame may also run as recorded operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kestrane/src/device/record_queue.h"
#include "kestrane/src/gpu/device.h"
#include "kestrane/src/gpu/instance.h"
#include "platform/native_window.h"

namespace kestrane {

class Device {
 public:
  using PipelineLibraryCounters = gpu::PipelineLibraryCounters;

  struct FrameCounters {
    uint64_t frames_signalled = 0;
    uint64_t frames_completed = 0;
    uint64_t queue_fence_next = 0;
    uint64_t queue_fence_completed = 0;
  };

  Device() = default;
  // For tests: validation and poorer capabilities. `on_message` hears what also goes to the log.
  explicit Device(gpu::InstanceOptions instance_options);
  // Runs what is still recorded and waits for the GPU.
  ~Device();

  // Without a window there is no swap chain. `fsr` asks for 16-bit floats in shaders; `threads`
  // compile pipelines, 0 meaning 4. A failure is logged, and leaves a device fit only to destroy.
  [[nodiscard]] bool Create(platform::NativeWindow window, bool fsr, uint32_t threads);

  platform::NativeWindow window() const { return window_; }
  gpu::Device& render_device() const { return *render_device_; }
  // Puts the device that `wrap` makes of the render device in its place, for the objects created
  // from then on: one that watches or holds back what the render device makes.
  void WrapRenderDevice(
      const std::function<std::unique_ptr<gpu::Device>(std::unique_ptr<gpu::Device>)>& wrap) {
    render_device_ = wrap(std::move(render_device_));
  }
  // See RecordQueue::context for when it may be used.
  gpu::Context& context() const { return render_device_->context(); }
  RecordQueue& record_queue() const { return *record_queue_; }
  gpu::SwapChain* swap_chain() const { return swap_chain_.get(); }
  // Reaches n when the GPU has finished the n-th frame.
  gpu::Fence& frame_fence() const { return *frame_fence_; }

  bool dynamic_rendering() const { return render_device_->features().dynamic_rendering; }
  // Game pipelines are linked from parts.
  bool pipeline_library() const { return render_device_->features().pipeline_library; }
  uint32_t max_viewport_width() const { return max_viewport_width_; }
  uint32_t max_viewport_height() const { return max_viewport_height_; }

  // Frames ended by Present or FinishFrame.
  uint64_t frames_signalled() const { return frames_signalled_; }
  // Frames whose commands the renderer has executed; with the record thread, ahead of the above.
  uint64_t frames_executed() const { return frames_executed_; }
  void CountExecutedFrame() { ++frames_executed_; }

  // Ends a frame. These four return the milliseconds spent waiting for frames in flight.
  double Present(bool wait, bool show);
  // Ends a frame that is not shown.
  double FinishFrame();
  double WaitFramesInFlight() { return WaitForFrameBefore(frames_signalled_); }
  double WaitExecutedFramesInFlight() { return WaitForFrameBefore(frames_executed_); }

  // Frame generation needs V-Sync whatever the options say.
  void ForceVsync() { force_vsync_ = true; }
  // Whether V-Sync is forced, or is the mode last given to the swap chain. Any thread.
  bool PresentsWithVsync() const { return force_vsync_ || vsync_applied_; }
  void ApplyPresentMode();

  bool WindowMatchesSwapChain() const;
  // False while the window has no area to draw in.
  bool ResizeToWindow();
  // True also when that cannot be told.
  bool CoversDisplay() const;

  static bool HasSampleRateShading(const gpu::Device& render_device) {
    return render_device.features().sample_rate_shading;
  }
  // The GPU and driver, as the stamp of prepared pipelines names them.
  std::string DriverText() const;
  PipelineLibraryCounters PipelineLibraryStats() const {
    return render_device_->pipeline_library_counters();
  }
  FrameCounters FrameStats();

 private:
  static constexpr uint32_t kDefaultMaxViewport = 16384;

  bool CreateRenderDevice(bool fsr, uint32_t threads);
  void ReadViewportLimits();
  bool CreateSwapChain();
  // The mode for V-Sync in a window that does not cover its display, if that is another.
  std::optional<std::string> WindowedVsyncMode();
  // Nothing while there is no swap chain, or no area to draw in.
  std::optional<gpu::Extent> WindowExtent() const;
  void EndFrame(bool show);
  double WaitForFrameBefore(uint64_t frames);

  gpu::InstanceOptions instance_options_;
  platform::NativeWindow window_ = nullptr;
  uint32_t max_viewport_width_ = kDefaultMaxViewport;
  uint32_t max_viewport_height_ = kDefaultMaxViewport;
  std::unique_ptr<gpu::Device> render_device_;
  std::unique_ptr<gpu::SwapChain> swap_chain_;
  gpu::Ref<gpu::Fence> frame_fence_;
  std::atomic<uint64_t> frames_signalled_{0};
  std::atomic<uint64_t> frames_executed_{0};
  int32_t display_check_countdown_ = 0;
  bool covers_display_ = true;
  std::optional<std::string> applied_present_mode_;
  std::atomic<bool> vsync_applied_{false};
  std::atomic<bool> force_vsync_{false};
  // Last, so that it goes first: the operations it still runs may use all of the above.
  std::unique_ptr<RecordQueue> record_queue_;
};

}  // namespace kestrane
