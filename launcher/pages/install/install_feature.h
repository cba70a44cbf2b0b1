#pragma once

// Puts the first run's screen into the App: feeds it chosen and dropped files, and hands over to
// the pages when the game is installed.

#include <vector>

#include "launcher/app/app.h"
#include "launcher/app/feature.h"
#include "launcher/app/file_dialog.h"
#include "launcher/app/footer.h"
#include "launcher/app/task.h"
#include "launcher/disc/install_flow.h"
#include "launcher/pages/install/install_page.h"

namespace launcher {

class InstallFeature final : public Feature {
 public:
  explicit InstallFeature(App& app);

  void OnFileDropped(const std::string& utf8_path) override;

 private:
  void InstallPage();
  void Perform(InstallPageAction action);
  std::vector<FooterHint> FooterHints() const;

  InstallFlow flow_;
  FileDialog iso_dialog_;
  OwnedTask<IsoCheck> iso_check_{app_.tasks, TaskSlot::kIsoCheck, flow_.iso_check_task()};
};

}  // namespace launcher
