// The DLC page's right column: groups that fold, and a switch for each group and package.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher/pages/dlc/dlc_model.h"
#include "launcher/ui/kit.h"

namespace launcher {

inline constexpr TextStyle kDlcHeadingText{Font::kTitleMedium, 26, 0.015f};
inline constexpr TextStyle kDlcNameText{Font::kSemiBold, 16};
inline constexpr TextStyle kDlcDetailText{Font::kRegular, 14};

class DlcList {
 public:
  DlcList(App& app, DlcModel& model) : app_(app), model_(model) {}

  // Also gives the page's footer hints. Left and Back lead out of the list to `way_out`.
  void Draw(const ImRect& column, ImGuiID way_out);

  // The row that last had the focus, or else the first; 0 when there is none.
  ImGuiID focus() const { return focus_; }

 private:
  // Returns where the rows begin.
  float DrawHeading(const ImRect& column, size_t total) const;
  void DrawEmpty(const ImRect& area) const;
  void DrawGroups(const ImRect& area, size_t total, ImGuiID way_out);
  void DrawGroupHeader(ImGuiID id, const ImRect& rect, const DlcPageGroup& group, bool open);
  void DrawRow(ImGuiID id, const ImRect& rect, const DlcPageGroup& group, const DlcPageRow& row);
  // Returns its left edge.
  float DrawRemoveButton(ImVec2 right_middle, const DlcPageRow& row, bool action_pressed);
  void DrawRowTexts(const ImRect& rect, float right, const DlcPageGroup& group,
                    const DlcPageRow& row) const;
  void Navigate(ImGuiID way_out);
  bool CanSwitch(const DlcPageGroup& group) const;

  App& app_;
  DlcModel& model_;
  std::map<uint64_t, bool> group_open_;  // Of those that the player has opened or folded.
  std::string remove_armed_;             // The package whose Remove has been pressed once.
  ImGuiID focus_ = 0;

  // Of this frame.
  std::vector<ListRow> focusable_;
  std::vector<FooterHint> hints_;
  std::function<void()> change_;  // It replaces the groups, so it waits until they are drawn.
};

}  // namespace launcher
