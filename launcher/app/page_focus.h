// Where the focus goes on a page: its first item when the page opens, and up into the header and
// down again at the page's edge.
#pragma once

#include <imgui.h>

#include <span>
#include <vector>

namespace launcher {

// A row of a list, which may have a second column that takes the focus.
struct ListRow {
  ImGuiID main = 0;
  ImGuiID alternative = 0;
};

class PageFocus {
 public:
  // A page may set these while it draws; each frame begins with both at 0.
  ImGuiID page_first_item = 0;  // By default, the first item drawn.
  ImGuiID page_back_item = 0;   // Back goes here before it leaves the page.

  // The header sets these while it draws.
  std::vector<ImGuiID> header_items;
  ImGuiID header_target = 0;  // The lit tab, or the avatar on a profile page.

  // As soon as the page has drawn one.
  void FocusFirstItem() { focus_pending_ = true; }
  // For when this frame still shows the old content.
  void FocusFirstItemNextFrame() { focus_next_frame_ = true; }
  bool IsPending() const { return focus_pending_ || focus_next_frame_; }

  // Makes up and down walk the rows in order and keep their column, and leave the first row for the
  // header. True when it took this frame's move.
  bool NavigateList(std::span<const ListRow> rows) const;

  // The App's steps, in the order of a frame.
  void BeginPage();
  void EndPage();
  void WrapAtHeader() const;
  void Restore(bool show_ring);

 private:
  bool focus_pending_ = true;
  bool focus_next_frame_ = false;
  int focus_wait_frames_ = 0;
};

}  // namespace launcher
