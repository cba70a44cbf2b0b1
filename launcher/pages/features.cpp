#include "launcher/pages/features.h"

#include "launcher/app/app.h"
#include "launcher/pages/controls/controls_page.h"
#include "launcher/pages/dlc/dlc_page.h"
#include "launcher/pages/install/install_feature.h"
#include "launcher/pages/play/play_feature.h"
#include "launcher/pages/settings/settings_page.h"

namespace launcher {

// A feature comes after those that its constructor uses.
void AddFeatures(App& app) {
  app.Add<PlayFeature>();
  app.Add<InstallFeature>();
  app.Add<SettingsPage>();
  app.Add<DlcPage>();
  app.Add<ControlsPage>();
}

}  // namespace launcher
