// The driver's cache of compiled pipelines, and its file. Saving takes long, so it has a thread of
// its own, waits until a burst of new pipelines is over, and is rare.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "kestrane/src/gpu/device.h"
#include "platform/paths.h"

namespace kestrane {

class PipelineCacheFile {
 public:
  static constexpr uint32_t kQuietFrames = 600;
  static constexpr uint32_t kFramesBetweenSaves = 18000;

  // Makes the cache, empty if the file is missing or useless. Returns the bytes read.
  size_t Open(gpu::Device& device, const platform::Path& path);
  // Null until it is open, or when the device cannot make one; nothing is saved then.
  const gpu::Ref<gpu::PipelineCache>& cache() const { return cache_; }

  void NoteNewPipeline() {
    ++new_pipelines_;
    quiet_frames_ = 0;
  }
  // Worth saving too, but variants keep coming for as long as the game runs: no reason to wait.
  void NoteNewVariant() { ++new_pipelines_; }

  // Starts a save when one is due and `may_save`. A failed one is tried again after quiet frames.
  void EndFrame(bool may_save);
  bool saving() const { return saving_; }
  // For a process that is about to be ended at once: lets a save under way end. False when it
  // still runs at `deadline`; then nothing may be destroyed.
  [[nodiscard]] bool HaltSaving(std::chrono::steady_clock::time_point deadline);

 private:
  void SavePipelineCache();
  // On the save thread.
  bool Write(uint32_t new_pipelines) const;

  gpu::Ref<gpu::PipelineCache> cache_;
  platform::Path cache_path_;
  uint32_t new_pipelines_ = 0;  // Since the last save.
  uint64_t quiet_frames_ = 0;
  uint64_t frames_since_save_ = kFramesBetweenSaves;
  std::atomic<bool> saving_ = false;
  std::atomic<bool> save_failed_ = false;
  std::jthread save_thread_;  // Last, so that a save ends before the rest goes.
};

}  // namespace kestrane
