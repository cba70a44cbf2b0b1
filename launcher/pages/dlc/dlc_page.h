// The DLC page: the player's folder on the left, and every package on the right.
#pragma once

#include <string>

#include "launcher/app/feature.h"
#include "launcher/app/file_dialog.h"
#include "launcher/pages/dlc/dlc_list.h"
#include "launcher/pages/dlc/dlc_model.h"

namespace launcher {

class DlcPage : public Feature {
 public:
  explicit DlcPage(App& app);

  void Poll() override;
  void OnFileDropped(const std::string& path) override;
  void OnLanguageChanged() override { model_.Regroup(); }

  const DlcModel& model() const { return model_; }

 private:
  void Draw(const ImRect& area);
  void DrawFolderColumn(const ImRect& column);
  // These two return their heights.
  float DrawDropZone(ImVec2 pos, float width) const;
  float DrawFolderBand(ImVec2 pos, float width) const;

  // The notice of files that a deletion left; returns its height.
  float DrawFilesLeft(ImVec2 pos, float width) const;
  void DrawCopiesMessage(ImVec2 pos, float width);
  void DrawButtons(ImVec2 pos);

  void OpenFolder() const;
  void AskFreeCopies();
  void ShowInfo() const;
  bool HasFolder() const { return !model_.library().folder.empty(); }

  DlcModel model_{app_};
  DlcList list_{app_, model_};
  FileDialog dialog_;
  bool readings_started_ = false;
};

}  // namespace launcher
