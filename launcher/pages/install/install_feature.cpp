/*
 * Runs the install page inside the App. A file from the dialog and a dropped one go through the
 * same check. Each frame polls the flow, draws the page, sets the header and footer for its step
 * and then carries out the action that the page returned; clearing `install_flow` hands over to
 * the pages.
 */
#include "launcher/pages/install/install_feature.h"

#include "launcher/app/app.h"
#include "launcher/app/window_layout.h"
#include "launcher/pages/achievements/achievements_feature.h"
#include "src/profile_store/profile_store.h"

namespace launcher {

InstallFeature::InstallFeature(App& app) : Feature(app) {
  app.AttachScreen(Screen::kInstall, [this](ImVec2) { InstallPage(); });
  // Needs both: once `install_flow` is cleared, the flow no longer counts as a reason to be busy.
  app.busy.While(BusyReason::kInstall, [this] { return app_.install_flow && flow_.IsBusy(); });
}

void InstallFeature::OnFileDropped(const std::string& utf8_path) {
  flow_.StartIsoCheck(utf8_path);
}

void InstallFeature::InstallPage() {
  if (const auto chosen = iso_dialog_.Take()) flow_.StartIsoCheck(*chosen);
  flow_.PollInstall();

  DrawPlayBackdrop();
  const InstallPageAction action = DrawInstallPage(
      PageRect(), flow_, {app_.texts, app_.game_folder, app_.input.ShowsFocusRing()});
  // The header and footer read the step after the page is drawn, because drawing it can move the
  // flow to another one.
  app_.header.install_step = flow_.step();
  app_.footer.SetHints(FooterHints());
  app_.DrawFrame();
  // Comes after the drawing, so that the whole frame is drawn before an action clears
  // `install_flow`.
  Perform(action);

  // While the player reads the last step, the game can already write its list.
  auto* achievements = app_.Find<AchievementsFeature>();
  // Tests for an earlier request because this runs in every frame of the last step.
  if (achievements && !achievements->achievements_requested() &&
      flow_.step() == InstallStep::kReady) {
    achievements->LoadAchievements();
  }
}

void InstallFeature::Perform(InstallPageAction action) {
  switch (action) {
    case InstallPageAction::kNone:
      return;
    case InstallPageAction::kQuit:
      return app_.AskQuit();
    case InstallPageAction::kBrowse:
      return iso_dialog_.ChooseFile(app_.window, app_.texts[Text::kDiscImageFilter], "iso");
    case InstallPageAction::kPlay:
      // A player without a profile is asked to make one first, which happens over the pages.
      if (profile_store::ReadProfileStore().CurrentProfile()) app_.request = AppRequest::kPlay;
      app_.install_flow = false;
      return;
    case InstallPageAction::kReviewSettings:
      app_.install_flow = false;
      return app_.SetPage(PageId::kSettingsDisplay, false);
  }
}

std::vector<FooterHint> InstallFeature::FooterHints() const {
  using enum GlyphAction;
  using State = IsoExtractionStatus::State;
  const auto hint = [&](GlyphAction glyph, Text text) {
    return FooterHint{glyph, app_.texts[text]};
  };
  const FooterHint back = hint(kBack, Text::kInstallBack);

  switch (flow_.step()) {
    case InstallStep::kWelcome:
      return {hint(kConfirm, Text::kContinue), hint(kBack, Text::kQuit)};
    case InstallStep::kIsoFile:
      // Confirm follows the page's default button: with a valid image that is the extract button,
      // and browsing moves to X.
      if (flow_.HasValidImage()) {
        return {hint(kConfirm, Text::kExtractAndInstall), hint(kX, Text::kBrowseForFile), back};
      }
      return {hint(kConfirm, flow_.iso_check() ? Text::kChooseAnotherFile : Text::kBrowseForFile),
              back};
    case InstallStep::kInstallation: {
      const State state = flow_.ExtractionStatus().state;
      // No Back hint here, as the page then offers nothing but Continue.
      if (state == State::kDone) return {hint(kConfirm, Text::kContinue)};
      return {state == State::kRunning ? hint(kBack, Text::kCancelInstallation) : back};
    }
    case InstallStep::kReady:
      return {hint(kConfirm, Text::kTabPlay), hint(kX, Text::kReviewSettings)};
  }
  return {};
}

}  // namespace launcher
