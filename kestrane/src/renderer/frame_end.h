// What happens between two of the game's frames: options that may change while it runs take
// effect, textures that have long gone unused are freed, and the draw path closes its frame.
#pragma once

#include <cstdint>

#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/look_ahead.h"
#include "kestrane/src/renderer/presenter.h"

namespace kestrane::renderer {

class FrameEnd {
 public:
  FrameEnd(Core& core, LookAhead& look_ahead, Presenter& presenter)
      : core_(core), look_ahead_(look_ahead), presenter_(presenter) {}

  void Execute(const Command& command);

 private:
  void ApplyRecordOptions();
  void FreeUnusedTextures(uint32_t frame_number);

  Core& core_;
  LookAhead& look_ahead_;
  Presenter& presenter_;
  uint32_t record_delay_ = 0;
};

}  // namespace kestrane::renderer
