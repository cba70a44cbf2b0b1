#pragma once

// A small menu against an anchor with two actions on the highway folder: open it in the system's
// file manager, or choose another through the system's folder dialog. The dialog answers on its own
// schedule; each Draw looks for it with TakeHighwayFolderChoice.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "launcher/app/file_dialog.h"

namespace launcher {

class App;

class HighwayFolderMenu {
 public:
  explicit HighwayFolderMenu(App& app) : app_(app) {}

  // The menu opens under the anchor, or above it when there is no room below.
  void Open(const ImRect& anchor);
  bool is_open() const { return open_; }
  // One frame of the menu while it is open; also applies a chosen folder.
  void Draw();

  // Makes the highway folder if it is missing, and opens the system's folder dialog on it.
  void ChooseHighwayFolder();
  // A folder from the dialog becomes the highway folder; a chosen picture goes with the old one,
  // but Random stays. The same folder again changes nothing. True when the options changed.
  bool ApplyFolderChoice(const std::string& chosen);
  // Where the menu lies in this frame.
  ImRect MenuRect() const;

 private:
  // Takes the dialog's answer, once it has one, to ApplyFolderChoice.
  void TakeHighwayFolderChoice();
  void Close();
  void OpenFolder();
  bool DrawItem(int index, const ImRect& rect, bool first_frame);

  App& app_;
  bool open_ = false;
  bool shown_ = false;
  ImRect anchor_;
  ImGuiID return_focus_ = 0;
  FileDialog dialog_;
};

}  // namespace launcher
