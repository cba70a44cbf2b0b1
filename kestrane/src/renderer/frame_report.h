// The renderer's report in the log: what it did, and how long that took. It is written at the first
// frame end and at every 600th, and covers the frames since the one before, its window. Nothing
// that the renderer does depends on it.
#pragma once

#include <cstdint>
#include <string>

#include "kestrane/src/renderer/command_ring.h"
#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/main_view.h"
#include "kestrane/src/renderer/measured_report.h"
#include "kestrane/src/renderer/presenter.h"

namespace kestrane::renderer {

class FrameReport {
 public:
  FrameReport(Core& core, CommandRing& ring, Presenter& presenter, MainView& main_view)
      : core_(core), ring_(ring), presenter_(presenter), main_view_(main_view), measured_(core) {}

  // At each frame end, before the frame's counts are reset.
  void EndFrame(const Command& command);

 private:
  // Of the draw path's statistics, over the window.
  struct Sums {
    void Add(const DrawStatistics& frame);

    uint32_t frames = 0;
    uint64_t copies = 0;
    uint32_t most_copies = 0;
    uint64_t copies_without_barrier = 0;
    uint64_t bytes_uploaded = 0;
    uint64_t bytes_unchanged = 0;
    uint64_t bytes_compared = 0;
    uint64_t captured_uploads = 0;
    uint64_t ahead_batches = 0;
    uint64_t ahead_draws = 0;
    uint64_t waiting_for_shader = 0;
    uint64_t waiting_for_pipeline = 0;
    uint64_t steady_draws_skipped = 0;
    uint64_t motion_matched_keys = 0;
    uint64_t motion_matched_draws = 0;
    uint64_t motion_draws_drawn = 0;
    uint32_t most_motion_draws = 0;
    uint64_t camera_motion_draws = 0;
    Timing waits;
    Timing shader_analyses;
    Timing shader_translations;
    Timing pipeline_creations;
  };

  void Write(const Command& command);
  ReportWindow CloseWindow();
  void LogTargets(ReportLog log);
  void LogDraws(ReportLog log, const ReportWindow& window) const;
  void LogPasses(ReportLog log);
  void LogPostProcessing(ReportLog log);
  void LogUpscaler(ReportLog log);
  void LogViewOverTwoFrames(ReportLog log, const MainView::Statistics& view);
  void LogFrameGeneration(ReportLog log);
  void LogUploads(ReportLog log) const;
  void LogMemory(ReportLog log, const ReportWindow& window) const;
  void LogPacing(ReportLog log, const ReportWindow& window);
  void LogThreads(ReportLog log, const ReportWindow& window, uint32_t commands) const;
  void LogCompilation(ReportLog log) const;
  void LogQueries(ReportLog log);
  void LogSubmissions(ReportLog log);

  Core& core_;
  CommandRing& ring_;
  Presenter& presenter_;
  MainView& main_view_;
  MeasuredReport measured_;

  DrawStatistics last_frame_;
  Sums sums_;
  uint64_t reported_busy_ticks_ = 0;
  bool device_lost_noted_ = false;
};

}  // namespace kestrane::renderer
