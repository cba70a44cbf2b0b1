// Executes the game's Present. A frame goes one of three ways: straight into the window; through
// the record queue, so that the record thread presents it; or into a frame image, to be shown when
// the command processor executes the game's swap.
//
// It belongs to the renderer thread, except where a comment says otherwise.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/frame_pacing.h"
#include "kestrane/src/renderer/front_buffer.h"
#include "kestrane/src/renderer/pending_frames.h"

namespace kestrane::renderer {

class Presenter {
 public:
  // `measuring` says whether frames belong to the game's main activity.
  Presenter(Core& core, const std::atomic<bool>& measuring)
      : core_(core), measuring_(measuring), fixup_(ProfileFixup(core.profile)) {}

  void ExecutePresent(const Command& command);
  // Starts the GPU's timers on a frame: at start-up, and from then on after each present.
  void BeginTimedFrame();

  // These two show a pending frame that has become due: before each command, and while there are
  // none.
  void BeforeCommand() {
    if (!pending_.empty()) PollPendingFrames();
  }
  void OnRendererIdle();

  // With the record thread and V-Sync: leaves out a frame when the display's queue holds one more
  // than it needs, which takes that much off the latency.
  void SetDisplayQueueDrain(bool on) { drain_active_ = on; }
  bool display_queue_drain() const { return drain_active_; }
  uint32_t TakeFramesNotShown() { return frames_not_shown_.exchange(0); }

  FramePacing& pacing() { return pacing_; }
  PendingFrames& pending_frames() { return pending_; }

 private:
  enum class Path : bool { kDirect, kRecorded };

  void PresentRecorded(const Command& command);
  void PresentDirectly(const Command& command);
  void PollPendingFrames();
  void NoteGpuWait(double milliseconds);
  void ShowSwappedFrames(bool make_room, bool time_out);
  void PresentWithGeneratedFrame(const FrontBuffer& picture);
  void PrepareGeneratedFrame();
  void DropGenerationFrame();
  // Shows an image of the swap chain's size, with the dialogs over it.
  void ShowFrameImage(gpu::TextureView& image);
  void BlitToBackBuffer(gpu::TextureView& image);
  static OverlayMotion::Callback ProfileFixup(const Profile& profile);

  // For whichever thread has the context.
  void ShowFrontBuffer(const FrontBuffer& picture);
  bool DisplayQueueTooDeep();
  void DrawFrame(const FrontBuffer& picture, gpu::TextureView* target);
  void PresentFrame(Path path, bool show);
  void EvaluateLateUpscale(Path path);
  void EndTimedFrame();

  Core& core_;
  const std::atomic<bool>& measuring_;
  FramePacing pacing_;

  // For the pass timer.
  std::optional<Timing::Clock::time_point> last_command_;
  double command_interval_ms_ = 0;
  uint64_t timed_busy_ticks_ = 0;
  double last_gpu_wait_ms_ = 0;  // A part of the next frame's busy ticks.

  PendingFrames pending_;
  std::array<gpu::Ref<gpu::Texture>, PendingFrames::kImageCount> frame_images_;
  uint32_t pending_checks_ = 0;

  // With frame generation: the game's frame, and the same without its HUD.
  gpu::Ref<gpu::Texture> game_frame_;
  gpu::Ref<gpu::Texture> hudless_frame_;
  const OverlayMotion::Callback fixup_;

  std::atomic<bool> drain_active_ = false;
  uint32_t late_frames_in_a_row_ = 0;
  std::atomic<uint32_t> frames_not_shown_ = 0;
};

}  // namespace kestrane::renderer
