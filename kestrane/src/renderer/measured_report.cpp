/*
 * Turns one report window into log lines, and adds the window to sums that run over the whole
 * session. Processor cycles and texture loads arrive as running totals, so each report keeps a
 * sample of them in sample_ and works with the difference from the sample before. LogMeasured
 * takes that difference, logs it beside the window's own counts and feeds the two summaries.
 * LogSummaries only prints what those calls have gathered, so a window shows up there once
 * LogMeasured has run for it.
 */
#include "kestrane/src/renderer/measured_report.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "platform/machine.h"
#include "platform/threads.h"

namespace kestrane::renderer {
namespace {

double FramesPerSecond(double interval_ms) {
  return interval_ms > 0 ? 1000 / interval_ms : 0;
}

// A count starts again when, for instance, the record thread does.
uint64_t Growth(uint64_t before, uint64_t now) {
  // A count that fell gives 0 where the unsigned subtraction would wrap to a huge number: 500
  // before and 20 now is 0. What was counted since the restart is lost, and the next window
  // measures correctly again.
  return now > before ? now - before : 0;
}

}  // namespace

// Replaces sample_, so each call measures from the call before it; a second call for the same
// window would find next to nothing.
MeasuredReport::Usage MeasuredReport::TakeUsage(const ReportWindow& window) {
  const Sample now = {.ticks = platform::TimeStampCounter(),
                      .process_cycles = platform::ProcessCycles(),
                      .renderer_cycles = platform::ThreadCycles(),
                      .record_cycles = core_.queue().ThreadCycles(),
                      .texture_loads = window.textures.loads};
  // With no earlier sample, `before` equals `now` and every difference is 0. LogMeasured
  // recognises the first report by that zero window_ms.
  const Sample before = std::exchange(sample_, now).value_or(now);
  const auto milliseconds = [&](uint64_t Sample::*count) {
    // The thread and process cycles go through the same conversion as the ticks of the window, so
    // that dividing one result by the other gives a share of the processor.
    return core_.clock.Milliseconds(Growth(before.*count, now.*count));
  };
  return {.window_ms = milliseconds(&Sample::ticks),
          .process_ms = milliseconds(&Sample::process_cycles),
          .renderer_thread_ms = milliseconds(&Sample::renderer_cycles),
          .record_thread_ms = milliseconds(&Sample::record_cycles),
          .texture_loads = Growth(before.texture_loads, now.texture_loads)};
}

void MeasuredReport::LogMeasured(ReportLog log, const ReportWindow& window) {
  // Both takes come before the early return: a window that logs nothing still moves the starting
  // point, and its counts don't spill into the next one.
  const Usage usage = TakeUsage(window);
  const GuestMemory::WatchStatistics mirror =
      core_.draw_path ? core_.draw_path->TakeGuestMemoryCounters() : GuestMemory::WatchStatistics{};
  const uint32_t frames = window.pacing.intervals.count;
  // Keeps zero out of the divisions by window_ms below. A window turned away here doesn't enter
  // the summaries either, so each window they hold has at least one frame and a positive length.
  if (frames == 0 || usage.window_ms <= 0) return;

  // An interval that about one frame in a hundred exceeds. The "1 % low" is its reciprocal: 20 ms
  // gives 50 FPS.
  const double slow_interval = window.pacing.Percentile(0.99);
  const uint64_t mask = platform::ProcessAffinityMask();
  const std::optional<uint32_t> parked = platform::ParkedProcessors(mask);
  // Process time over window time is the number of cores kept busy: 3000 ms of work in a window of
  // 1000 ms is 3.00 cores. The threads' shares are percentages of one core, so 250 ms in that
  // window is 25 %.
  log("measured (D181): frame interval {:.2f} ms at the 99th percentile (1 % low {:.1f} FPS), "
      "{} of {} frames in the game's main activity; the process {:.2f} cores, on {} logical "
      "processors (mask {:#x}, {} parked now); the renderer's thread {:.1f} % of a core, the "
      "record thread {:.1f} %; per frame, the renderer's thread went to sleep {:.2f} times, the "
      "record thread {:.2f} times; per frame, {:.1f} invalidations of mirrored pages by the CPU "
      "({:.1f} pages), {:.1f} protections again ({:.1f} pages); the mirror used up to {} MB",
      slow_interval, FramesPerSecond(slow_interval), window.pacing.main_activity_frames, frames,
      usage.process_ms / usage.window_ms, std::popcount(mask), mask,
      parked ? std::to_string(*parked) : "unknown how many",
      100 * usage.renderer_thread_ms / usage.window_ms,
      100 * usage.record_thread_ms / usage.window_ms, Per(window.ring.consumer_sleeps, frames),
      Per(window.queue.thread_waits, frames), Per(mirror.cpu_invalidations, frames),
      Per(mirror.cpu_invalidated_pages, frames), Per(mirror.watch_calls, frames),
      Per(mirror.pages_made_valid, frames), Megabytes(mirror.highest_requested_address));

  summary_all_.Add(window, usage);
  // Needs a strict majority: of 300 frames, 151 in the main activity are enough and 150 are not.
  // The window then goes in whole, its other frames included.
  if (2 * window.pacing.main_activity_frames > frames) summary_main_.Add(window, usage);
}

void MeasuredReport::LogSummaries(ReportLog log, const FramePacing::Run& run) const {
  summary_main_.Log(log, "the game's main activity", run.main_activity);
  summary_all_.Log(log, "all frames", run.all_frames);
}

// Keeps sums, not averages, so that Log can divide by all the frames at once and a window with
// more frames weighs more.
void MeasuredReport::Summary::Add(const ReportWindow& window, const Usage& usage) {
  ++windows;
  frames += window.pacing.intervals.count;
  renderer_ms += window.renderer_ms;
  record_thread_ms += usage.record_thread_ms;
  gpu_ms += window.gpu.frames.sum;
  process_ms += usage.process_ms;
  window_ms += usage.window_ms;
  frames_not_shown += window.frames_not_shown;
  draws_without_pipeline += window.draws_without_pipeline;
  texture_loads += usage.texture_loads;
  // Memory in use is a level and not a growing count, so the highest value is kept; a sum over
  // windows would mean nothing.
  most_device_bytes = std::max(most_device_bytes, window.memory.device_used);
}

void MeasuredReport::Summary::Log(ReportLog log, std::string_view name,
                                  const IntervalHistogram& intervals) const {
  // The intervals come from the caller and the sums from Add, so either can be empty while the
  // other is not. Without a window, `frames` and window_ms would be zero divisors below.
  if (intervals.totals.count == 0 || windows == 0) return;
  const double slow = intervals.Percentile(0.99), slowest = intervals.Percentile(0.999);
  // The frame count and the FPS figures come from the interval histogram, the costs per frame from
  // the summed windows with their own `frames`. The average FPS is taken from the mean interval:
  // 16 ms gives 62.5.
  log("summary so far (D181), {}: {} frames, {:.1f} FPS average, 1 % low {:.1f} FPS, 0.1 % low "
      "{:.1f} FPS (frame intervals of {:.2f} and {:.2f} ms at the 99th and 99.9th percentiles), "
      "the longest {:.1f} ms; per frame (over {} windows of {} frames), the renderer's work {:.2f} "
      "ms, the record thread {:.2f} ms, the GPU {:.2f} ms; the process {:.2f} cores; {} frames not "
      "shown (D172), {} draws skipped while their pipeline compiled, {} guest texture loads; "
      "device memory up to {} MB",
      name, intervals.totals.count, FramesPerSecond(intervals.totals.Mean()), FramesPerSecond(slow),
      FramesPerSecond(slowest), slow, slowest, intervals.totals.longest, windows, kReportInterval,
      Per(renderer_ms, frames), Per(record_thread_ms, frames), Per(gpu_ms, frames),
      process_ms / window_ms, frames_not_shown, draws_without_pipeline, texture_loads,
      Megabytes(most_device_bytes));
}

}  // namespace kestrane::renderer
