// Executes a draw: finds its targets, makes the decisions that the draw path cannot, and hands it
// over. The first draw creates the draw path, because only then is the title known.
#pragma once

#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/edram.h"
#include "kestrane/src/renderer/look_ahead.h"
#include "kestrane/src/renderer/main_view.h"
#include "platform/paths.h"

#include <vector>

namespace kestrane::renderer {

class DrawStage {
 public:
  // Pipelines are kept under `cache_folder`, unless that is empty.
  DrawStage(Core& core, Edram& edram, MainView& main_view, LookAhead& look_ahead,
            platform::Path cache_folder)
      : core_(core),
        edram_(edram),
        main_view_(main_view),
        look_ahead_(look_ahead),
        cache_folder_(std::move(cache_folder)) {}

  void ExecuteDraw(const Command& command);
  // Whether the coming draws keep the game's shape in a picture that is widened.
  void SetWiden(bool widen) { widen_ = widen && core_.settings.FillRatio() != 1; }

 private:
  bool CreateDrawPath();
  DrawTargets TargetsFor(const Command& command);
  DrawInputs InputsFor(const DrawTargets& targets);
  PassKey PassOf(const Command& command, const DrawTargets& targets) const;
  bool CountSteadyPass(RenderTarget& target) const;
  void NoteSourceResolve(const DrawTargets& targets);
  // Hands a 2D draw after the view's end to the 2D layer's motion.
  void RecordOverlayMotion(const Command& command);

  Core& core_;
  Edram& edram_;
  MainView& main_view_;
  LookAhead& look_ahead_;
  const platform::Path cache_folder_;
  bool tried_draw_path_ = false;
  bool widen_ = false;
  std::vector<float> overlay_positions_;  // x, y per vertex, reused by each draw.
};

}  // namespace kestrane::renderer
