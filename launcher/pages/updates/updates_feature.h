#pragma once

// Updates: the release check, the updater and the Updates category of the Settings tab with its
// release notes. It tells the header and the Play page of a newer release, and asks the App to
// restart once an update is in place.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "launcher/app/feature.h"
#include "launcher/app/task.h"
#include "launcher/updates/release_check.h"
#include "launcher/updates/updater.h"

namespace launcher {

class UpdatesFeature final : public Feature {
 public:
  explicit UpdatesFeature(App& app);

  void OnPagesOpened() override;
  void Poll() override;

 private:
  bool Checking() const { return update_check_task_.IsPending(); }
  void CheckForUpdatesNow();
  void TakeCheck(UpdateCheck check);
  // The release to offer, or null while there is no check.
  const Release* NewerRelease() const;

  void UpdatesCategory(const ImRect& area);
  void OpenReleaseNotes();
  float DrawReleaseNotes(ImVec2 pos, float width);

  const bool first_run_;  // The game was not installed when the launcher started.
  std::string update_url_;
  Task<UpdateCheck> update_check_task_;
  std::optional<UpdateCheck> update_check_;
  Update updater_;
  UpdateStatus status_;  // Copied at every frame.
};

}  // namespace launcher
