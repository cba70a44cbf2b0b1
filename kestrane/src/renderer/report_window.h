// What the parts of the renderer's report share: the way to write a line, and the figures that
// more than one line needs, which can be taken from their owners only once.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <utility>

#include "kestrane/src/renderer/command_ring.h"
#include "kestrane/src/renderer/core.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane::renderer {

inline constexpr uint32_t kReportInterval = 600;  // In frames.
inline constexpr uint64_t kMegabyte = 1 << 20;

inline uint64_t Megabytes(uint64_t bytes) {
  return bytes / kMegabyte;
}

struct ReportLog {
  template <typename... Args>
  void operator()(fmt::format_string<Args...> format, Args&&... arguments) const {
    QOR_LOG_INFO("[kestrane] renderer: frame {}: {}", frame_number,
                 fmt::format(format, std::forward<Args>(arguments)...));
  }

  uint32_t frame_number;
};

struct ReportWindow {
  FramePacing::Window pacing;
  FrameTimer::Stats gpu;
  CommandRing::Stats ring;
  RecordQueue::Stats queue;
  GuestTextures::Statistics textures;
  gpu::MemoryStats memory;
  double renderer_ms = 0;  // Executing commands, without the waits for the GPU.
  uint32_t frames_not_shown = 0;
  uint64_t draws_without_pipeline = 0;
};

}  // namespace kestrane::renderer
