// An upload interrupts the render pass. So when a draw has to upload, the vertices and indices of
// the draws queued behind it are uploaded along with its own, up to the end of the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "kestrane/src/renderer/command_ring.h"
#include "kestrane/src/renderer/core.h"

namespace kestrane::renderer {

class LookAhead {
 public:
  LookAhead(Core& core, const CommandRing& ring) : core_(core), ring_(ring) {}

  // The most draws to take at once; at first none.
  void SetLimit(uint32_t draws) { upload_ahead_limit_ = draws; }

  // The draw path calls this in the middle of a draw.
  void UploadComingDraws();
  // Before each command.
  void CloseWindowIfPassed();
  // Whether the data of the command being executed has been uploaded.
  bool Prepared() const;

 private:
  uint64_t WindowEnd() const { return window_start_ + prepared_.size(); }
  void CopyGeometryRegisters();

  Core& core_;
  const CommandRing& ring_;
  uint32_t upload_ahead_limit_ = 0;

  // The window is the commands last looked at.
  uint64_t window_start_ = 0;
  std::vector<bool> prepared_;
  bool window_open_ = false;

  qor::graphics::RegisterFile scratch_;  // As the registers will be at the command looked at.
  std::vector<qor::graphics::MemoryRange> ranges_;
};

}  // namespace kestrane::renderer
