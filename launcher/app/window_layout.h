// The bands of the launcher's window, its backdrops, and the ImGui windows that cover it.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace launcher {

ImRect WindowRect();
ImRect HeaderRect();
ImRect PageRect();
// The page of a window whose rectangle is `window`.
ImRect PageRectIn(const ImRect& window);
ImRect FooterRect();

// The artwork in full, darkened by `dim` (0 to 1): behind Play and the Screens.
void DrawPlayBackdrop(float dim = 0);
// A trace of the artwork: behind every other page.
void DrawPageBackdrop();

// The bottom window, which holds the page. Pair with ImGui::End().
void BeginCanvas(const char* id);
// A window above all drawn so far, dialogs included, that takes no input. Pair with ImGui::End().
void BeginTopLayer(const char* id);

// A modal dialog over the whole window, which dims all but the footer. The owner decides when it is
// open, and draws it while it is:
//
//   if (!open_) return;
//   Modal modal("##picker");
//   if (!modal) return;
//   ...
//   if (modal.Dismissed(panel)) {
//     modal.Close();
//     open_ = false;
//   }
class Modal {
 public:
  static constexpr ImU32 kDefaultDim = 0x9e000000;

  explicit Modal(const char* id, ImU32 dim = kDefaultDim);
  Modal(const Modal&) = delete;
  Modal& operator=(const Modal&) = delete;
  ~Modal();

  explicit operator bool() const { return begun_; }
  // The press that opened the dialog is still visible in its first frame.
  bool first_frame() const { return first_frame_; }
  const ImRect& area() const { return area_; }

  // After the first frame: Back, or a click on the dimmed area outside `panel`.
  bool Dismissed(const ImRect& panel) const;
  void Close();

 private:
  ImRect area_;
  bool first_frame_;
  bool begun_;
};

}  // namespace launcher
