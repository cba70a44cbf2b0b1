/*
 * Steers the focus where ImGui's own search by position is not enough: along the rows of a list,
 * between header and page, and onto a new page. BeginPage clears the page's items and EndPage
 * fills in the first one drawn, so WrapAtHeader and Restore need to come after EndPage.
 */
#include "launcher/app/page_focus.h"

#include <algorithm>
#include <utility>

#include "launcher/ui/focus.h"

namespace launcher {
namespace {

constexpr int kMaxFramesWithoutItem = 30;

}  // namespace

bool PageFocus::NavigateList(std::span<const ListRow> rows) const {
  const ImGuiDir move = PendingNavigationMove();
  const ImGuiID focused = ImGui::GetFocusID();
  // Without the test for 0, a row whose alternative is 0 would match when nothing is focused.
  if ((move != ImGuiDir_Up && move != ImGuiDir_Down) || focused == 0) return false;
  const auto row = std::ranges::find_if(rows, [focused](const ListRow& candidate) {
    return candidate.main == focused || candidate.alternative == focused;
  });
  if (row == rows.end()) return false;

  const auto column = row->main == focused ? &ListRow::main : &ListRow::alternative;
  ImGuiID target = 0;
  if (move == ImGuiDir_Up) {
    target = row == rows.begin() ? header_target : row[-1].*column;
  } else if (row + 1 != rows.end()) {
    target = row[1].*column;
  }
  // Below the last row, or where the neighbouring row has 0 in this column, the target is 0: the
  // focus stays, but the move is still cancelled so that ImGui does not take it elsewhere.
  if (target != 0) RequestFocus(target, true);
  ImGui::NavMoveRequestCancel();
  return true;
}

void PageFocus::BeginPage() {
  if (std::exchange(focus_next_frame_, false)) focus_pending_ = true;
  page_first_item = page_back_item = 0;
  BeginFocusScan();
}

void PageFocus::EndPage() {
  const ImGuiID first_drawn = EndFocusScan();
  // A page that has named its own first item keeps it.
  if (page_first_item == 0) page_first_item = first_drawn;
}

void PageFocus::WrapAtHeader() const {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool found_nothing = g.NavMoveScoringItems && g.NavMoveResultLocal.ID == 0 &&
                             g.NavMoveResultLocalVisible.ID == 0 && g.NavMoveResultOther.ID == 0;
  // A dialog's items are drawn later in the frame, and its moves are none of our business.
  if (!found_nothing || !ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows |
                                                ImGuiFocusedFlags_NoPopupHierarchy)) {
    return;
  }
  const bool in_header = std::ranges::find(header_items, g.NavId) != header_items.end();
  const ImGuiID target = in_header ? page_first_item : header_target;
  // Down leaves the header for the page and Up leaves the page for the header; other moves are
  // left to ImGui.
  if (target == 0 || g.NavMoveDir != (in_header ? ImGuiDir_Down : ImGuiDir_Up)) return;
  RequestFocus(target, true);
  ImGui::NavMoveRequestCancel();
}

void PageFocus::Restore(bool show_ring) {
  if (!focus_pending_) return;
  // A page may have no item yet: 30 such frames are waited out, and the 31st gives up. With an
  // item there but a dialog open, the request is dropped without moving the focus.
  if (page_first_item != 0) {
    // Taking the focus from under an open dialog would leave it without keys.
    if (!AnyPopupOpen()) {
      RequestFocus(page_first_item, show_ring);
      ImGui::SetNavCursorVisible(show_ring);
    }
  } else if (++focus_wait_frames_ <= kMaxFramesWithoutItem) {
    return;
  }
  focus_pending_ = false;
  focus_wait_frames_ = 0;
}

}  // namespace launcher
