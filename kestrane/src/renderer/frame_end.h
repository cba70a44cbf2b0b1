// What happens between two of the game's frames: options that may change while it runs take
// effect, textures that have long gone unused are freed, query results and statistics are
// gathered, and the draw path closes its frame.
#pragma once

#include <cstdint>

#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/frame_report.h"
#include "kestrane/src/renderer/look_ahead.h"
#include "kestrane/src/renderer/presenter.h"

namespace kestrane::renderer {

class FrameEnd {
 public:
  FrameEnd(Core& core, CommandRing& ring, LookAhead& look_ahead, Presenter& presenter,
           MainView& main_view)
      : core_(core),
        look_ahead_(look_ahead),
        presenter_(presenter),
        main_view_(main_view),
        report_(core, ring, presenter, main_view) {}

  void ExecuteFrameEnd(const Command& command);

 private:
  void ApplyRecordOptions();
  bool WantsRecordThread();
  void FreeUnusedTextures(uint32_t frame_number);

  Core& core_;
  LookAhead& look_ahead_;
  Presenter& presenter_;
  MainView& main_view_;
  FrameReport report_;
  uint32_t record_delay_ = 0;
  bool record_thread_note_ = false;
};

}  // namespace kestrane::renderer
