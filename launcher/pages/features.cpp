/*
 * Builds the launcher by adding its features to the App one at a time, in a fixed order. Add
 * returns a reference to the new feature, and that reference goes straight into the constructors
 * of the features that depend on it.
 */
#include "launcher/pages/features.h"

#include "launcher/app/app.h"
#include "launcher/pages/achievements/achievements_page.h"
#include "launcher/pages/controls/controls_page.h"
#include "launcher/pages/dlc/dlc_page.h"
#include "launcher/pages/highway/highway_feature.h"
#include "launcher/pages/install/install_feature.h"
#include "launcher/pages/pipelines/pipelines_feature.h"
#include "launcher/pages/mods/packs_page.h"
#include "launcher/pages/play/play_feature.h"
#include "launcher/pages/profiles/profile_game_page.h"
#include "launcher/pages/profiles/profile_page.h"
#include "launcher/pages/profiles/profile_picker.h"
#include "launcher/pages/profiles/profiles_page.h"
#include "launcher/pages/settings/settings_page.h"
#include "launcher/pages/updates/updates_feature.h"

namespace launcher {

// A feature comes after those that its constructor uses.
void AddFeatures(App& app) {
  app.Add<PlayFeature>();
  app.Add<InstallFeature>();

  auto& achievements = app.Add<AchievementsFeature>();
  app.Add<AchievementsPage>(achievements);
  // This one Profiles object is shared by the profile pages down to ProfileGamePage, so they all
  // work on the same state.
  auto& profiles = app.Add<Profiles>(achievements);
  auto& editor = app.Add<ProfileEditPage>(profiles);
  app.Add<ProfilePicker>(profiles);
  app.Add<ProfilesPage>(profiles, editor);
  app.Add<ProfilePage>(profiles, editor);
  app.Add<ProfileGamePage>(profiles);

  // HighwayFeature attaches its panel to this page in its constructor, so the page must exist
  // first.
  auto& settings = app.Add<SettingsPage>();
  app.Add<HighwayFeature>(settings);
  app.Add<ModPacksPage>();
  app.Add<DlcPage>();
  app.Add<ControlsPage>();
  app.Add<UpdatesFeature>();
  // Last: a player who is asked for a profile first gets the preparation after that.
  app.Add<PipelinesFeature>();
}

}  // namespace launcher
