// The scrolling list of a category's rows. One row is selected: it grows, and shows its subtitle
// and its selector. The selection follows the focus at once, and the mouse once it rests on a row.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "launcher/app/page_focus.h"
#include "launcher/pages/settings/settings_row.h"
#include "launcher/ui/kit.h"

namespace launcher {

// There is one for each category, so each keeps its selection.
class RowList {
 public:
  // The scroll bar lies to the right of `area`. Left and Back lead to `category_item`. True when a
  // row changed its option.
  [[nodiscard]] bool Draw(const ImRect& area, std::span<SettingsRow> rows, const Texts& texts,
                          PageFocus& focus, ImGuiID category_item);

  // As of the last Draw. The item is 0 without rows.
  size_t selected() const { return selected_; }
  ImGuiID selected_item() const { return items_.empty() ? 0 : items_[selected_].main; }

  bool IsMoving() const { return std::chrono::steady_clock::now() < settings_rows_moving_until_; }

 private:
  struct Dwell {
    size_t row;
    double since;  // ImGui's time.
  };

  void FollowInput(const ImRect& area);
  void FollowFocus();
  void FollowMouse();
  // Moves the row's highlight towards its target, and returns it eased.
  float AdvanceHighlight(ImGuiID item, bool selected);
  void KeepDrawing();
  void ScrollToSelection() const;
  // Returns the y at which the next row starts.
  float DrawRow(size_t position, SettingsRow& row, const ImRect& area, float y, const Texts& texts,
                ImGuiID category_item);

  size_t selected_ = 0;
  std::vector<ListRow> items_;
  std::vector<ImRect> rects_;  // Of the last frame, until the rows are drawn again.
  std::unordered_map<ImGuiID, float> highlights_;
  std::optional<Dwell> dwell_;
  int drawn_frame_ = -1;
  bool animating_ = false;
  bool mouse_leads_ = false;  // It has moved since the last navigation by key or controller.
  bool changed_ = false;
  std::chrono::steady_clock::time_point settings_rows_moving_until_;
};

}  // namespace launcher
