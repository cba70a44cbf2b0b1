// The consumer of the command ring: brings the registers up to date, and passes each command to the
// stage that carries it out. It runs on the renderer's own thread or, without one, inside the
// game's D3D calls.
#pragma once

#include <atomic>

#include "kestrane/src/renderer/command_ring.h"
#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/draw_stage.h"
#include "kestrane/src/renderer/edram.h"
#include "kestrane/src/renderer/frame_end.h"
#include "kestrane/src/renderer/look_ahead.h"
#include "kestrane/src/renderer/main_view.h"
#include "kestrane/src/renderer/presenter.h"
#include "kestrane/src/renderer/read_back.h"
#include "kestrane/src/renderer/resolver.h"

namespace kestrane::renderer {

class Executor {
 public:
  Executor(Core& core, CommandRing& ring, const std::atomic<bool>& measuring,
           platform::Path cache_folder);
  // Runs what is still recorded, which may use any stage, and waits for the GPU.
  ~Executor();

  void Execute(const Command& command);

  Presenter& presenter() { return presenter_; }

 private:
  void Dispatch(const Command& command);
  void ExecuteQuery(const Command& command);

  Core& core_;
  Edram edram_;
  MainView main_view_;
  Resolver resolver_;
  ReadBack read_back_;
  LookAhead look_ahead_;
  DrawStage draws_;
  Presenter presenter_;
  FrameEnd frame_end_;
};

}  // namespace kestrane::renderer
