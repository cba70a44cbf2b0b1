/*
 * Gathers draw statistics frame by frame and, after the first frame and then at every multiple of
 * kReportInterval, logs them with figures from the other stages. EndFrame adds each frame to
 * running sums. Write takes a snapshot of what the timers, the ring, the record queue and the
 * pacing counted, then calls one function per subject. The sums are cleared after that, because
 * those functions divide by the frame count kept in them. Figures may cover the last frame, the
 * time since the last report or the whole run, so mind which source a value comes from.
 */
#include "kestrane/src/renderer/frame_report.h"

#include <algorithm>
#include <utility>

namespace kestrane::renderer {
namespace {

// Has to be a multiple of the report interval, because it is tested only when a report is written.
constexpr uint32_t kSummaryInterval = 5 * kReportInterval;
constexpr uint32_t kKilobyte = 1024;
// Keeps the query line at a readable length however many addresses the game uses.
constexpr size_t kListedQueryAddresses = 8;
// No working queue falls this many submissions behind.
constexpr uint64_t kLostDeviceBacklog = 64;

}  // namespace

// Totals are added up here and divided only when logged. The two maxima keep the largest single
// frame instead: frames of 10, 40 and 20 copies give a total of 70 and a maximum of 40.
void FrameReport::Sums::Add(const DrawStatistics& frame) {
  ++frames;
  copies += frame.copies;
  most_copies = std::max(most_copies, frame.copies);
  copies_without_barrier += frame.copies_without_barrier;
  bytes_uploaded += frame.bytes_uploaded;
  bytes_unchanged += frame.bytes_unchanged;
  bytes_compared += frame.bytes_compared;
  captured_uploads += frame.captured_uploads;
  ahead_batches += frame.ahead_batches;
  ahead_draws += frame.ahead_draws;
  waiting_for_shader += frame.waiting_for_shader;
  waiting_for_pipeline += frame.waiting_for_pipeline;
  steady_draws_skipped += frame.steady_draws_skipped;
  motion_matched_keys += frame.motion_matched_keys;
  motion_matched_draws += frame.motion_matched_draws;
  motion_draws_drawn += frame.motion_draws_drawn;
  most_motion_draws = std::max(most_motion_draws, frame.motion_draws_drawn);
  camera_motion_draws += frame.camera_motion_draws;
  // These four carry a count, a total time and a longest time, which the compilation line prints
  // together.
  waits.Add(frame.waits);
  shader_analyses.Add(frame.shader_analyses);
  shader_translations.Add(frame.shader_translations);
  pipeline_creations.Add(frame.pipeline_creations);
}

void FrameReport::EndFrame(const Command& command) {
  // Taken every frame, whether or not a report is due, so that each set of statistics covers one
  // frame. Without a draw path an empty set is added, which still counts as a frame and keeps the
  // averages per frame right.
  last_frame_ = core_.draw_path ? core_.draw_path->TakeStatistics() : DrawStatistics{};
  sums_.Add(last_frame_);
  // The first frame gets a report of its own, so figures appear early. The next report then covers
  // one frame fewer than the interval, which the averages allow for by dividing by the frames
  // actually summed.
  if (core_.frames_ended == 1 || core_.frames_ended % kReportInterval == 0) {
    Write(command);
    // Must follow Write, which reads the sums through most of its functions.
    sums_ = {};
  }
}

void FrameReport::Write(const Command& command) {
  const ReportLog log{command.frame_number};
  // Closed before anything is logged, so that the functions given the window describe the same
  // stretch of time, and the time spent logging does not shift it.
  ReportWindow window = CloseWindow();
  LogTargets(log);
  LogDraws(log, window);
  LogPasses(log);
  LogPostProcessing(log);
  LogUploads(log);
  LogMemory(log, window);
  LogPacing(log, window);
  LogThreads(log, window, command.commands_since_frame_end);
  LogCompilation(log);
  LogQueries(log);
  LogSubmissions(log);
  measured_.LogMeasured(log, window);
  if (core_.frames_ended % kSummaryInterval == 0) {
    // The pacing's run totals are never cleared, so a summary covers all frames so far, unlike the
    // window's figures above it.
    measured_.LogSummaries(log, presenter_.pacing().run());
  }
}

// Empties the pacing window, so until the next present its frame rate reads 0. It must also run
// while the sums still hold this period's frames, because it copies the draws that waited for a
// pipeline from them.
ReportWindow FrameReport::CloseWindow() {
  ReportWindow window = {.pacing = presenter_.pacing().CloseWindow(),
                         .gpu = core_.frame_timer.TakeStats(),
                         .ring = ring_.TakeStats(),
                         .queue = core_.queue().TakeStats(),
                         .textures = core_.draw_path ? core_.draw_path->TextureStatistics()
                                                     : GuestTextures::Statistics{},
                         .memory = core_.device->render_device().memory_stats(),
                         .frames_not_shown = presenter_.TakeFramesNotShown(),
                         .draws_without_pipeline = sums_.waiting_for_pipeline};
  // The busy ticks only grow, so the period's share is the difference from the last report: 5000
  // reported then and 8000 now leave 3000. The exchange stores the new mark in the same step.
  const uint64_t ticks = core_.busy_ticks - std::exchange(reported_busy_ticks_, core_.busy_ticks);
  // Waiting for the GPU is taken out to leave the renderer's own work: 40 ms busy with 15 ms of
  // waits gives 25 ms. The result stops at 0 if the waits add up to more than the busy time.
  window.renderer_ms = std::max(core_.clock.Milliseconds(ticks) - window.pacing.gpu_waits.sum, 0.0);
  return window;
}

// The clears and resolves are those of the last frame alone, because the frame end sets the counts
// back to zero each time.
void FrameReport::LogTargets(ReportLog log) {
  const ResolvedTextures::Statistics resolved = core_.resolved_textures.TakeStatistics();
  log("{} clears, {} resolves ({} skipped); {} render targets, {} resolve targets ({} invalidated "
      "by guest memory changes, {} kept with their memory unchanged; {} fetches in 600 frames read "
      "guest memory a resolve had written)",
      core_.counts.clears, core_.counts.resolves, core_.counts.resolves_skipped,
      core_.render_targets.size(), core_.resolved_textures.size(), resolved.invalidations,
      resolved.kept, resolved.released_reads);
}

// Describes the last frame, not an average, except for the GPU times, which cover the whole
// window. Shader and pipeline numbers are what the draw path holds now, and 0 without one.
void FrameReport::LogDraws(ReportLog log, const ReportWindow& window) const {
  const DrawStatistics& frame = last_frame_;
  const DrawPath* path = core_.draw_path.get();
  const DurationTotals& gpu = window.gpu.frames;
  log("{} draw calls, {} drawn, {} without targets, {} failed, {} waiting for their pipeline; "
      "{} KB uploaded in {} copies; textures: {} resolved, {} guest, {} placeholders (and {} for "
      "the other dimension); {} texture and sampler bindings set, shader resources committed in {} "
      "draws (binding sets: {} created, {} kept, D111); {} shaders, {} pipelines; specialized "
      "(D146): {} of {} draws, {} pipelines from {} shaders; GPU {:.2f} ms average, {:.2f} ms max "
      "over {} frames ({} more than 32 frames late)",
      frame.draw_calls, frame.drawn, frame.without_targets, frame.failed,
      frame.waiting_for_pipeline, frame.bytes_uploaded / kKilobyte, frame.copies,
      frame.resolved_bindings, frame.guest_bindings, frame.placeholder_bindings,
      frame.other_dimension_bindings, frame.variables_set, frame.committed_draws,
      frame.binding_sets_created, frame.binding_sets_kept, path ? path->ShaderCount() : 0,
      path ? path->PipelineCount() : 0, frame.specialized_draws, frame.specialized_lookups,
      path ? path->SpecializedPipelineCount() : 0, path ? path->SpecializedShaderCount() : 0,
      gpu.Mean(), gpu.longest, gpu.count, window.gpu.late);
}

void FrameReport::LogPasses(ReportLog log) {
  // Nothing is measured while the pass timer is off, so both lines are left out.
  if (!core_.pass_timer.enabled()) return;
  log("[gpu passes] {}", core_.pass_timer.TakePassList());
  log("[frame kinds]{}", core_.pass_timer.TakeFrameKinds());
}

// Each effect gets a line only while its option is on. Most counts are set against the frames
// summed since the last report, so that an effect that ran in only some of the frames stands out.
void FrameReport::LogPostProcessing(ReportLog log) {
  // Taken once and shared by the lines below, including those on the view over two frames, which
  // receive it as an argument rather than taking it again.
  const MainView::Statistics view = main_view_.TakeStatistics();
  const uint32_t frames = sums_.frames;
  // Runs of both instances are added together, so the total can exceed the number of frames. They
  // are taken even with antialiasing off, so that they do not turn up in a later report.
  const uint32_t antialiased =
      core_.scene_antialiasing.TakeRuns() + core_.view_antialiasing.TakeRuns();
  if (core_.scene_antialiasing.mode() != Antialiasing::kOff) {
    log("antialiasing ({}) applied {} times in {} frames; copies left as they are: {} in the "
        "middle of the scene (D185), {} after the frame's first (D94)",
        Antialiasing::ModeName(core_.scene_antialiasing.mode()), antialiased, frames,
        view.left_mid_scene, view.left_after_first);
  }
  const uint32_t scaled_to_window = core_.window_scaling.TakeRuns();
  if (core_.window_scaling.WorksAtEqualSize()) {
    log("scaling into the window applied {} times in {} frames", scaled_to_window, frames);
  }
  if (core_.settings.upscaler_on) LogUpscaler(log);
  if (core_.settings.jitter_after_upscale) {
    log("{} draws after the upscale point given the view's jitter for their depth test (D161)",
        view.jittered_late);
  }
  if (core_.settings.frame_generation) LogFrameGeneration(log);
  // Offers and votes are averaged over the views that voted, and the shift over the views
  // compared. Either number can be 0, for which Per gives 0 instead of dividing.
  if (core_.settings.camera_vote) {
    log("camera vote (D118): {} of {} views voted, {:.0f} offers and {:.0f} votes for the winner "
        "per view; its difference from the view hook's: {:.3f} px average, {:.3f} px max ({} views "
        "compared)",
        view.voted_views, view.vote_views, Per(view.vote_offers, view.voted_views),
        Per(view.votes, view.voted_views), Per(view.shift_sum, view.shift_count), view.shift_max,
        view.shift_count);
  }
  if (core_.settings.ao_on) {
    log("ambient occlusion (D178) applied {} times in {} frames ({} with the last view's camera, "
        "{} views without one); its surfaces copied before translucent draws {} times (D188)",
        view.occluded, frames, view.last_camera, view.without_camera, view.surface_copies);
  }
  if (core_.settings.scene_scale_on) {
    log("the 3D view scaled up on its own (D174) {} times in {} frames", view.scaled, frames);
  }
  if (core_.settings.view_spans_two_frames) LogViewOverTwoFrames(log, view);
}

void FrameReport::LogViewOverTwoFrames(ReportLog log, const MainView::Statistics& view) {
  // One name stands for the effect whose counts follow. The upscaler comes first, then the view's
  // own scaling, and with neither on it is taken to be ambient occlusion.
  const std::string_view applied = core_.settings.upscaler_on      ? core_.upscaler.Name()
                                   : core_.settings.scene_scale_on ? "the 3D view's scaling (D174)"
                                                                   : "the ambient occlusion (D178)";
  log("the view over two frames (D159): paused {} times at the first frame's copy, {} applied {} "
      "times in the second frame of a pair ({} of them taken up at its copy, the second frame "
      "having drawn nothing of the view) and {} times within one frame (a frame the game drew "
      "whole)",
      view.pauses, applied, view.in_pairs, view.taken_up, view.within_frame);
  log("the second frames' views (D159) started at a draw that wrote depth {} times and at one that "
      "only tested it {} times; {} 3D draws into the scene before them{}",
      view.second_frame_starts_writing, view.second_frame_starts_testing, view.second_frame_draws,
      core_.settings.upscaler_on ? ", without jitter" : "");
}

// The game's frame time is a running average that starts from 16.7 ms, so that value is shown
// until two game frames have been noted.
void FrameReport::LogFrameGeneration(ReportLog log) {
  const FrameGeneration::Statistics generation = core_.frame_generation.TakeStatistics();
  const OverlayMotion::Statistics layer = core_.overlay_motion.TakeStatistics();
  log("frame generation (D123): {} frames generated, {} game frames without one; the game's "
      "frames {:.2f} ms apart; the 2D layer's motion (D124): {} draws, {} matched with the last "
      "frame's",
      generation.generated, generation.skipped, presenter_.pacing().game_frame_milliseconds(),
      layer.recorded, layer.matched);
}

void FrameReport::LogUpscaler(ReportLog log) {
  const Upscaler::Statistics upscaler = core_.upscaler.TakeStatistics();
  // Written only if a late evaluation took place, so its absence means there were none in this
  // period.
  if (upscaler.late != 0 || upscaler.late_gaps != 0) {
    log("{} evaluated {} times first thing in the next frame, {} at once after a frame without "
        "the view (kestrane_upscale_late, D164)",
        core_.upscaler.Name(), upscaler.late, upscaler.late_gaps);
  }
  // Motion figures are divided by the upscaler's applications, not by frames: 3000 matched draws
  // over 150 applications give 20, even if 300 frames went by. The maximum is that of a single
  // frame.
  log("{} applied {} times in {} frames, its history started again {} times ({} asked for by the "
      "game, D158); object motion (D48), per application: {:.0f} draws matched with the last "
      "frame's, {:.0f} moved, {:.0f} motion draws ({} max), {:.0f} with the camera's motion (D120)",
      core_.upscaler.Name(), upscaler.applied, sums_.frames, upscaler.history_resets,
      upscaler.reset_requests, Per(sums_.motion_matched_keys, upscaler.applied),
      Per(sums_.motion_matched_draws, upscaler.applied),
      Per(sums_.motion_draws_drawn, upscaler.applied), sums_.most_motion_draws,
      Per(sums_.camera_motion_draws, upscaler.applied));
}

void FrameReport::LogUploads(ReportLog log) const {
  const uint32_t frames = sums_.frames;
  // Bytes are averaged first and turned into kilobytes after: 61,440,000 bytes over 600 frames are
  // 102,400 per frame, shown as 100 KB. Draws ahead are divided by batches, so 40 draws in 8
  // batches give 5.0. The unwatched pages and their copy are the last frame's state, since adding
  // them up over frames would mean nothing.
  log("per frame, {:.1f} buffer copies average, {} max ({:.1f} with no barrier before them, D149); "
      "guest memory {:.0f} KB copied, {:.0f} KB requested again but unchanged (not copied); {} "
      "pages rewritten every frame left unwatched (D97), {:.0f} KB of them compared per frame "
      "(their copy on the CPU {} MB, D110); uploads ahead (D98): {:.1f} batches per frame, {:.1f} "
      "draws each",
      Per(sums_.copies, frames), sums_.most_copies, Per(sums_.copies_without_barrier, frames),
      Per(sums_.bytes_uploaded, frames) / kKilobyte, Per(sums_.bytes_unchanged, frames) / kKilobyte,
      last_frame_.unwatched_pages, Per(sums_.bytes_compared, frames) / kKilobyte,
      Megabytes(last_frame_.unwatched_copy_bytes), Per(sums_.ahead_batches, frames),
      Per(sums_.ahead_draws, sums_.ahead_batches));
}

void FrameReport::LogMemory(ReportLog log, const ReportWindow& window) const {
  const GuestTextures::Statistics& textures = window.textures;
  // Without a draw path the texture statistics are all empty, so this line is dropped. The device
  // memory line is still written, with 0 MB for guest textures.
  if (core_.draw_path) {
    log("since the start, {} guest texture loads ({} MB), {} skipped (data unchanged), {} textures "
        "not created (unsupported format); {} guest textures on the host ({} MB)",
        textures.loads, Megabytes(textures.bytes_loaded), textures.unchanged_loads,
        textures.unsupported_textures, textures.texture_count, Megabytes(textures.texture_bytes));
  }
  const gpu::MemoryStats& memory = window.memory;
  log("device memory {} MB used in {} MB of pages ({} pages), host-visible {} MB in {} MB; of it: "
      "guest textures {} MB, render targets {} MB ({}), resolved textures {} MB ({})",
      Megabytes(memory.device_used), Megabytes(memory.device_allocated), memory.device_pages,
      Megabytes(memory.host_used), Megabytes(memory.host_allocated),
      Megabytes(textures.texture_bytes), Megabytes(core_.render_targets.TotalBytes()),
      core_.render_targets.size(), Megabytes(core_.resolved_textures.TotalBytes()),
      core_.resolved_textures.size());
}

void FrameReport::LogPacing(ReportLog log, const ReportWindow& window) {
  const DurationTotals& intervals = window.pacing.intervals;
  const DurationTotals& waits = window.pacing.gpu_waits;
  // A window may hold no interval, for instance at the first report, when at most one present may
  // have happened. The line would then show nothing but zeros.
  if (intervals.count != 0) {
    // Waits are spread over the frames shown, not over the waits themselves: 30 waits of 2 ms in
    // 300 frames are 0.20 ms per frame, with 2.00 ms as the longest.
    log("frame interval {:.2f} ms average, {:.2f} ms max; renderer CPU {:.2f} ms per frame; "
        "waiting for the GPU {:.2f} ms per frame, {:.2f} ms max",
        intervals.Mean(), intervals.longest, Per(window.renderer_ms, intervals.count),
        Per(waits.sum, intervals.count), waits.longest);
  }
  if (core_.settings.present_with_swaps) {
    const PendingFrames::Counts shown = presenter_.pending_frames().TakeCounts();
    log("shown with the guest's swaps (D86): {} at their swap, {} before it (two newer frames "
        "waiting), {} after waiting {} ms for it; {} skipped (a newer one's swap had executed too)",
        shown.shown_at_swap, shown.forced, shown.timed_out, PendingFrames::kLongestWait.count(),
        shown.skipped);
  }
}

// The number of commands is that of the last frame, while the waits are averaged over the frames
// summed: 300 ms of waiting in 600 frames shows as 0.50 ms.
void FrameReport::LogThreads(ReportLog log, const ReportWindow& window, uint32_t commands) const {
  const uint32_t frames = sums_.frames;
  // The initializer only gives the ring's figures a short name; the setting after it is the
  // condition.
  if (const CommandRing::Stats& ring = window.ring; core_.settings.threaded) {
    log("on its own thread (D71): {} commands in the last frame; per frame, the game's thread "
        "waited {:.2f} ms for room in the queue ({:.1f} times), the command processor {:.2f} ms at "
        "its signals ({:.1f} times; {:.1f} of its signals spared {:.1f} commands queued after "
        "their submission, D142); {} inline draws' data restored",
        commands, Per(ring.producer.milliseconds, frames), Per(ring.producer.count, frames),
        Per(ring.gate.milliseconds, frames), Per(ring.gate.count, frames),
        Per(ring.precise_waits, frames), Per(ring.precise_saved, ring.precise_waits),
        sums_.captured_uploads);
  }
  // Asks the queue itself, because the frame end can switch the record thread while the game runs.
  // That happens before the report, so figures from a thread switched off in this same frame end
  // are not logged.
  if (const RecordQueue::Stats& queue = window.queue; core_.queue().threaded()) {
    log("record thread (D154): per frame, {:.1f} batches of {:.1f} operations; the renderer's "
        "thread waited for it {:.1f} times, {:.3f} ms (at its synchronization points), and {:.2f} "
        "times for room; {} frames not shown, the display's queue a frame too deep (D172)",
        Per(queue.batches_submitted, frames),
        Per(queue.operations_submitted, queue.batches_submitted), Per(queue.flush_waits, frames),
        Per(queue.flush_wait_ms, frames), Per(queue.producer_stalls, frames),
        window.frames_not_shown);
  }
}

void FrameReport::LogCompilation(ReportLog log) const {
  // Gives the total and the longest time rather than a mean, since one long compilation is felt as
  // a hitch that an average would hide.
  const auto text = [](const Timing& timing) {
    return fmt::format("({:.1f} ms, max {:.1f})", timing.total_ms, timing.max_ms);
  };
  log("created on the render thread: {} shader analyses {}, {} pipelines {}; on worker threads: {} "
      "translations {}; draws skipped: {} while a shader was translated, {} while their pipeline "
      "compiled; offscreen draws that waited for theirs (D101): {} {}, of steady passes that did "
      "not (D126): {}",
      sums_.shader_analyses.count, text(sums_.shader_analyses), sums_.pipeline_creations.count,
      text(sums_.pipeline_creations), sums_.shader_translations.count,
      text(sums_.shader_translations), sums_.waiting_for_shader, sums_.waiting_for_pipeline,
      sums_.waits.count, text(sums_.waits), sums_.steady_draws_skipped);
  // These counters run from the start, so compare two reports to see what a period added.
  if (core_.device->pipeline_library()) {
    const gpu::PipelineLibraryCounters parts = core_.device->PipelineLibraryStats();
    log("pipelines linked from parts (D132), since the start: {} parts made, {} reused, {} "
        "pipelines linked, {} replaced by their whole pipeline, {} made whole for want of parts",
        parts.parts_made, parts.parts_reused, parts.pipelines_linked, parts.replaced_by_whole,
        parts.made_whole);
  }
}

void FrameReport::LogQueries(ReportLog log) {
  // The same setting decides whether the frame end collects results. It does so just before the
  // report, so results that arrived in this frame are included.
  if (!core_.settings.queries_measured) return;
  const OcclusionQueries::Stats stats = core_.queries.TakeStats();
  std::string peaks;
  size_t listed = 0;
  for (const auto& [address, samples] : stats.peak_samples) {
    // The count goes up after the comparison, so eight addresses are listed in full, and a ninth
    // adds the dots and ends the loop.
    if (listed++ == kListedQueryAddresses) {
      peaks += " ...";
      break;
    }
    // Address 4096 with a peak of 25 samples is written as 0x1000: 25, with a space in front to
    // part it from the one before.
    peaks += fmt::format(" {:#x}: {}", address, samples);
  }
  log("occlusion queries: {} begun ({} most in a frame, {} over the frame's budget), {} ended, {} "
      "results arrived for {} addresses (most samples per query:{}); {} answered to the command "
      "processor, {} before any result",
      stats.begun, stats.most_in_frame, stats.over_budget, stats.ended, stats.collected,
      stats.peak_samples.size(), peaks, stats.answered, stats.unanswered);
}

void FrameReport::LogSubmissions(ReportLog log) {
  // Frames and queue submissions are counted apart, which lets the check below notice a queue that
  // stands still while frames go on completing.
  const Device::FrameCounters counters = core_.device->FrameStats();
  log("frames presented {}, completed {}; DiligentCore queue fence next {}, completed {}",
      counters.frames_signalled, counters.frames_completed, counters.queue_fence_next,
      counters.queue_fence_completed);
  // The backlog is added to the completed value because an unsigned subtraction would wrap if that
  // were the larger. With 100 completed, a next value of 164 passes quietly and 165 is reported as
  // 65 behind. The flag is touched only once the backlog is exceeded, and then keeps the error
  // from being logged again.
  if (counters.queue_fence_next > counters.queue_fence_completed + kLostDeviceBacklog &&
      !std::exchange(device_lost_noted_, true)) {
    QOR_LOG_ERROR(
        "[kestrane] DiligentCore's command queue is {} submissions behind while frames complete: "
        "the Vulkan device is probably lost (DiligentCore does not report it in release builds)",
        counters.queue_fence_next - counters.queue_fence_completed);
  }
}

}  // namespace kestrane::renderer
