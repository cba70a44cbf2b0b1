#pragma once

// Prepares the game's pipelines before Play when the stamp of the last preparation is missing or
// out of date, and shows the progress on a screen of its own. Whatever the outcome, the game then
// starts once without a second check.

#include <imgui.h>

#include <string>
#include <vector>

#include "launcher/app/feature.h"
#include "launcher/pipelines/preparation.h"

namespace launcher {

class PipelinesFeature final : public Feature {
 public:
  explicit PipelinesFeature(App& app);

  bool PostponePlay(const std::string& game_arguments) override;
  void OnClosing() override { preparation_.Skip(); }

 private:
  void PipelinesPage(ImVec2 window_size);
  // True when the run has ended and Play has been asked for again.
  bool HandOver();

  PipelinePreparation preparation_;
  bool play_without_pipeline_check_ = false;
  bool focus_given_ = false;
};

}  // namespace launcher
