/*
 * Feeds the Play page from the App and turns the action it returns into a request, a page change
 * or a call to the shell. Each draw copies the App's current values into content, draws the page,
 * passes on the play button's ID for focus, sets the footer and only then performs the action.
 */
#include "launcher/pages/play/play_feature.h"

#include "launcher/app/app.h"
#include "launcher/app/command_line.h"
#include "launcher/ui/focus.h"
#include "platform/desktop.h"

namespace launcher {

PlayFeature::PlayFeature(App& app) : Feature(app) {
  // Read once here, so the notice of an update stays available for as long as the launcher runs.
  content.just_updated = !GetArgumentValue(app.arguments, kUpdatedFromArgument).empty();
  app.AttachPage(PageId::kPlay, {.draw = [this](const ImRect& area) { PlayPage(area); }});
}

void PlayFeature::PlayPage(const ImRect& area) {
  content.last_exit_code = app_.last_exit_code;
  content.notice = app_.notice.text;
  content.notice_is_warning = app_.notice.warning;
  content.output_size = app_.options.OutputSize();
  content.frame_rate = app_.options.frame_rate;

  const PlayPageResult result = DrawPlayPage(area, app_.texts, content);
  app_.focus.page_first_item = result.play_button;
  SetFooterHints();
  Perform(result.action);
}

void PlayFeature::Perform(PlayPageAction action) {
  switch (action) {
    case PlayPageAction::kNone:
      return;
    case PlayPageAction::kPlay:
      // Only files the request; the game is not started from within the drawing.
      app_.request = AppRequest::kPlay;
      return;
    case PlayPageAction::kQuit:
      return app_.AskQuit();
    case PlayPageAction::kOpenLogs:
      return platform::OpenWithShell(app_.game_folder / "logs");
    case PlayPageAction::kSeeWhatsNew:
      return app_.SetPage(PageId::kSettingsUpdates, false);
    case PlayPageAction::kUpdate:
      return app_.SetPage(PageId::kSettingsUpdates, true);
    case PlayPageAction::kOpenAchievements:
      return app_.SetPage(PageId::kAchievements, ActivatedWithoutMouse());
    case PlayPageAction::kOpenDisplaySettings:
      return app_.SetPage(PageId::kSettingsDisplay, ActivatedWithoutMouse());
  }
}

void PlayFeature::SetFooterHints() {
  const Texts& texts = app_.texts;
  std::vector<FooterHint> hints = {{GlyphAction::kConfirm, texts[Text::kHintPlay]}};
  // The key opens the profiles only where the header offers them.
  if (app_.header.avatar) hints.push_back({GlyphAction::kView, texts[Text::kProfile]});
  // The same condition decides whether the page draws its update button, which is where the Y key
  // is read, so the hint never names a dead key.
  if (!content.newer_release_tag.empty()) {
    hints.push_back({GlyphAction::kY, texts[Text::kHintUpdate]});
  }
  hints.push_back({GlyphAction::kBack, texts[Text::kQuit]});
  app_.footer.SetHints(std::move(hints));
}

}  // namespace launcher
