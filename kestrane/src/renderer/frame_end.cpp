/*
 * Does the work due once per game frame, on the thread that executes commands. Options are read
 * again first, then unused textures are freed, and the report and the draw path close the frame.
 * The order counts, because the report empties figures that earlier steps read and reads others
 * that later steps clear.
 */
#include "kestrane/src/renderer/frame_end.h"

#include <algorithm>
#include <utility>

#include "kestrane/src/device/options.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/cached_options.h"

namespace kestrane::renderer {

// The frame count goes up first, as the report decides by it whether to write. Textures are freed
// before the report closes the pacing window, which gives them the frame rate. The counts are
// cleared last, because the report logs them.
void FrameEnd::ExecuteFrameEnd(const Command& command) {
  ++core_.frames_ended;
  look_ahead_.SetLimit(std::max(cvars::kestrane_upload_ahead(), 0));
  ApplyRecordOptions();
  qor::graphics::RefreshCvarCache();
  FreeUnusedTextures(command.frame_number);
  if (core_.settings.queries_measured) core_.queries.Collect();
  report_.EndFrame(command);
  if (core_.draw_path) core_.draw_path->EndFrame(main_view_.second_frame());
  core_.counts = {};
}

void FrameEnd::ApplyRecordOptions() {
  RecordQueue& queue = core_.queue();
  const uint32_t delay = std::max(cvars::kestrane_record_delay(), 0);
  // The exchange keeps the last value, so a change is logged once, while the queue is given the
  // delay every frame.
  if (std::exchange(record_delay_, delay) != delay) {
    QOR_LOG_INFO(
        "[kestrane] record queue: DiligentCore operations run every {} commands (a test of the "
        "record stage)",
        delay);
  }
  queue.SetDelay(delay);

  const bool threaded = WantsRecordThread();
  if (threaded != queue.threaded()) {
    queue.SetThreaded(threaded);
    QOR_LOG_INFO("[kestrane] record thread (D154): {}", threaded ? "on" : "off");
  }

  // Draining depends on the record thread, so switching that off ends it too.
  const bool drain = threaded && cvars::kestrane_display_queue_drain();
  if (drain != presenter_.display_queue_drain()) {
    presenter_.SetDisplayQueueDrain(drain);
    QOR_LOG_INFO("[kestrane] display queue drain (D172): {}", drain ? "on, with V-Sync" : "off");
  }
}

bool FrameEnd::WantsRecordThread() {
  if (!cvars::kestrane_record_thread()) return false;
  if (!core_.pass_timer.enabled()) return true;
  // The flag stays set, so the note is logged once, not every frame.
  if (!std::exchange(record_thread_note_, true)) {
    QOR_LOG_INFO(
        "[kestrane] record thread (D154): kept off while kestrane_gpu_passes measures (D162)");
  }
  return false;
}

void FrameEnd::FreeUnusedTextures(uint32_t frame_number) {
  constexpr double kMinuteAt60Hz = 3600;
  // A minute, counted in frames: 144 per second give 8640. Slower rates, and a window with no
  // frames yet, count as 3600.
  const auto minute =
      static_cast<uint64_t>(std::max(presenter_.pacing().FramesPerMinute(), kMinuteAt60Hz));
  const uint64_t budget_mb = std::max(cvars::kestrane_resolved_memory_mb(), 0);
  const FreedTextures targets = core_.render_targets.FreeUnused(minute);
  const FreedTextures resolved = core_.resolved_textures.FreeUnused(minute, budget_mb * kMegabyte);
  if (targets.count == 0 && resolved.count == 0) return;

  // A freed texture may be among those remembered as bound.
  core_.ForgetBoundState();
  QOR_LOG_INFO(
      "[kestrane] renderer: frame {}: freed after a minute unused: {} render targets ({} MB), {} "
      "resolved textures ({} MB); {} and {} left",
      frame_number, targets.count, Megabytes(targets.bytes), resolved.count,
      Megabytes(resolved.bytes), core_.render_targets.size(), core_.resolved_textures.size());
}

}  // namespace kestrane::renderer
