/*
 * Runs the release check and passes its outcome on to the rest of the launcher. A check starts
 * when the pages open or on request, runs as a task and ends in TakeCheck, which stores the
 * result. Poll copies the updater's state and derives the offer anew from that result, so the
 * header and the Play page follow it.
 */
#include "launcher/pages/updates/updates_feature.h"

#include "common/identity.h"
#include "launcher/app/app.h"
#include "launcher/app/command_line.h"
#include "launcher/pages/play/play_feature.h"
#include "launcher/pages/settings/settings_page.h"
#include "platform/local_time.h"

namespace launcher {

UpdatesFeature::UpdatesFeature(App& app)
    : Feature(app),
      first_run_(app.install_flow),
      update_check_task_(app.tasks, TaskSlot::kUpdateCheck) {
  // Before anything could start another run.
  UpdateLeftovers(app.game_folder);
  update_url_ = GetArgumentValue(app.arguments, kUpdateUrlArgument);
  if (update_url_.empty()) update_url_ = std::string(common::kReleasesUrl);

  app.busy.While(BusyReason::kUpdate, [this] {
    // Relies on the enum's order: the states from kDownloading to kInstalling must stay
    // contiguous.
    return status_.state >= UpdateState::kDownloading && status_.state <= UpdateState::kInstalling;
  });
  if (auto* settings = app.Find<SettingsPage>()) {
    settings->AttachContent(PageId::kSettingsUpdates,
                            [this](const ImRect& area) { UpdatesCategory(area); });
  }
}

void UpdatesFeature::OnPagesOpened() {
  if (app_.options.check_updates && !first_run_) CheckForUpdatesNow();
}

void UpdatesFeature::Poll() {
  status_ = updater_.Status();
  if (status_.state == UpdateState::kInstalled) app_.RequestRestart();

  const Release* newer = NewerRelease();
  app_.header.update_available = newer != nullptr;
  if (auto* play = app_.Find<PlayFeature>()) {
    // An empty tag withdraws an earlier offer.
    play->content.newer_release_tag = newer ? newer->tag : std::string();
  }
}

void UpdatesFeature::CheckForUpdatesNow() {
  if (Checking()) return;
  // The task gets its own copy of the address.
  update_check_task_.Start([url = update_url_] { return CheckReleases(url); },
                           [this](UpdateCheck check) { TakeCheck(std::move(check)); });
}

void UpdatesFeature::TakeCheck(UpdateCheck check) {
  // A failed check keeps the time of the last good one, yet still replaces its result.
  if (check.ok) {
    app_.options.last_update_check = platform::UnixNow();
    app_.SaveOptions();
  }
  update_check_ = std::move(check);
}

const Release* UpdatesFeature::NewerRelease() const {
  if (!update_check_) return nullptr;
  return NewestRelease(*update_check_, ParseVersion(common::kVersion), app_.options.beta_updates);
}

}  // namespace launcher
