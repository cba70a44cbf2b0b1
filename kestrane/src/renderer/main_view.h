// The main 3D view: the part of a game frame drawn with its 3D camera into targets of the output's
// size, before the game's own post effects and its HUD. The renderer improves that part only; this
// follows it through a frame and runs the post-processing at its end and at the scene resolve.
//
// Renderer thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "kestrane/src/renderer/core.h"

namespace kestrane::renderer {

class MainView {
 public:
  // Read and zeroed by the frame report.
  struct Statistics {
    uint32_t antialiased = 0;
    uint32_t left_mid_scene = 0;     // Scene copies made from one of the profile's mid-scene callers.
    uint32_t left_after_first = 0;  // Scene copies after the frame's first.
  };

  explicit MainView(Core& core) : core_(core) {}

  // After the copy of a resolve into `copied`, the texture that stands for its destination.
  void AfterSceneCopy(const Command& command, ResolvedTexture& copied);
  // At each present, before the picture is shown.
  void FrameBoundary();

  Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  void Antialias(const Command& command, ResolvedTexture& copied);

  Core& core_;
  bool scene_aa_done_ = false;  // In this frame.
  Statistics statistics_;
};

}  // namespace kestrane::renderer
