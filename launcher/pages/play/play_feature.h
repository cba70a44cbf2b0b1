#pragma once

// Puts the Play page into the App, and carries out what the player chooses on it.

#include "launcher/app/feature.h"
#include "launcher/pages/play/play_page.h"

namespace launcher {

class PlayFeature final : public Feature {
 public:
  explicit PlayFeature(App& app);

  // The features that know the play time, the achievements and the newest release keep those fields
  // up to date. The rest is taken from the App in every frame.
  PlayPageContent content;

 private:
  void PlayPage(const ImRect& area);
  void Perform(PlayPageAction action);
  void SetFooterHints();
};

}  // namespace launcher
