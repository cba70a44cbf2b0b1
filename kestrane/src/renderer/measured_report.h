// The end of the renderer's report: how even the frames were and how much processor they took, for
// the last window and for the whole run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kestrane/src/renderer/report_window.h"

namespace kestrane::renderer {

class MeasuredReport {
 public:
  explicit MeasuredReport(Core& core) : core_(core) {}

  // On the renderer thread, at every report. The first has nothing to measure from, and no line.
  void LogMeasured(ReportLog log, const ReportWindow& window);
  void LogSummaries(ReportLog log, const FramePacing::Run& run) const;

 private:
  // Counts that only grow.
  struct Sample {
    uint64_t ticks = 0;
    uint64_t process_cycles = 0;
    uint64_t renderer_cycles = 0;
    uint64_t record_cycles = 0;
    uint64_t texture_loads = 0;
  };

  // What grew between two samples.
  struct Usage {
    double window_ms = 0;
    double process_ms = 0;
    double renderer_thread_ms = 0;
    double record_thread_ms = 0;
    uint64_t texture_loads = 0;
  };

  struct Summary {
    void Add(const ReportWindow& window, const Usage& usage);
    void Log(ReportLog log, std::string_view name, const IntervalHistogram& intervals) const;

    uint64_t windows = 0;
    uint64_t frames = 0;
    double renderer_ms = 0;
    double record_thread_ms = 0;
    double gpu_ms = 0;
    double process_ms = 0;
    double window_ms = 0;
    uint64_t frames_not_shown = 0;
    uint64_t draws_without_pipeline = 0;
    uint64_t texture_loads = 0;
    uint64_t most_device_bytes = 0;
  };

  Usage TakeUsage(const ReportWindow& window);

  Core& core_;
  std::optional<Sample> sample_;
  Summary summary_all_;   // Of every report window of the run.
  Summary summary_main_;  // Of the windows mostly spent in the game's main activity.
};

}  // namespace kestrane::renderer
