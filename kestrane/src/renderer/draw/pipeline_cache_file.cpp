/*
 * Reads the driver's pipeline cache at start and later writes it back on a thread of its own.
 * EndFrame counts frames and decides when a save is due; without an earlier Open there is no cache
 * and a save does nothing. The counters are plain fields that the save thread leaves alone: it
 * gets its number by value and reports back through the atomics saving_ and save_failed_.
 */
#include "kestrane/src/renderer/draw/pipeline_cache_file.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/replace_file.h"
#include "kestrane/src/pipelines/timing.h"
#include "platform/files.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {

size_t PipelineCacheFile::Open(gpu::Device& device, const platform::Path& path) {
  cache_path_ = path;
  std::vector<uint8_t> blob;
  if (auto bytes = platform::ReadFileBytes(path)) blob = std::move(*bytes);
  cache_ = device.CreatePipelineCache(blob);
  return blob.size();
}

void PipelineCacheFile::EndFrame(bool may_save) {
  ++frames_since_save_;
  // The failed save had already taken the count to 0, so it is raised to at least 1. The next try
  // waits for quiet frames again, but not for the frames between saves.
  if (save_failed_.exchange(false)) {
    new_pipelines_ = std::max(new_pipelines_, 1u);
    quiet_frames_ = 0;
    frames_since_save_ = kFramesBetweenSaves;
  }
  if (new_pipelines_ == 0) return;

  ++quiet_frames_;
  if (may_save && quiet_frames_ >= kQuietFrames && frames_since_save_ >= kFramesBetweenSaves) {
    SavePipelineCache();
    frames_since_save_ = 0;
  }
}

void PipelineCacheFile::SavePipelineCache() {
  if (!cache_ || saving_.exchange(true)) return;
  save_thread_ = std::jthread([this, new_pipelines = std::exchange(new_pipelines_, 0)] {
    if (!Write(new_pipelines)) save_failed_ = true;
    saving_ = false;
  });
}

bool PipelineCacheFile::HaltSaving(std::chrono::steady_clock::time_point deadline) {
  // Nothing else waits for a save, so nothing wakes this.
  constexpr auto kPollInterval = std::chrono::milliseconds(1);
  while (saving_) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // Left joinable, the thread would be joined by the jthread's destructor, which could block
      // past the deadline.
      save_thread_.detach();
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (save_thread_.joinable()) save_thread_.join();
  return true;
}

bool PipelineCacheFile::Write(uint32_t new_pipelines) const {
  const auto start = Timing::Clock::now();
  const std::vector<uint8_t> blob = cache_->GetData();
  if (blob.empty()) return false;
  if (const std::error_code error = common::ReplaceFile(cache_path_, blob)) return false;
  QOR_LOG_INFO(
      "[kestrane] pipeline cache saved: {} KB, {} new pipelines, in {:.0f} ms on its own thread",
      blob.size() >> 10, new_pipelines, Timing::MillisecondsSince(start));
  return true;
}

}  // namespace kestrane
