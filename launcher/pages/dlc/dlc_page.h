// The DLC page: the player's folder on the left, and every package on the right.
#pragma once

#include <string>

#include "launcher/app/feature.h"
#include "launcher/app/file_dialog.h"
#include "launcher/pages/dlc/dlc_folder_column.h"
#include "launcher/pages/dlc/dlc_list.h"
#include "launcher/pages/dlc/dlc_model.h"

namespace launcher {

// The left column of the page whose rectangle is `page`.
ImRect DlcFolderColumnRect(const ImRect& page);

class DlcPage : public Feature {
 public:
  explicit DlcPage(App& app);

  void Poll() override;
  void OnFileDropped(const std::string& path) override;
  void OnLanguageChanged() override { model_.Regroup(); }

  const DlcModel& model() const { return model_; }

 private:
  void Draw(const ImRect& area);
  DlcFolderContent FolderContent() const;
  void DrawFolderColumn(const ImRect& column);

  void OpenFolder() const;
  void AskFreeCopies();
  void ShowInfo() const;

  DlcModel model_{app_};
  DlcList list_{app_, model_};
  FileDialog dialog_;
  bool readings_started_ = false;
};

}  // namespace launcher
