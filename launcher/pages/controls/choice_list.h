// A row that shows one of several values, and the list that drops down from it. One list serves all
// such rows of a page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/ui/kit.h"

namespace launcher {

class ChoiceList {
 public:
  // The index that the player has chosen in place of `current`, once.
  std::optional<int> Row(ImGuiID id, const ImRect& row, std::string_view label,
                         const std::vector<std::string>& choices, int current);
  // Once a frame, after the rows.
  void DrawChoiceList();
  // The row whose list is open; 0 when none is.
  ImGuiID owner() const { return owner_; }

 private:
  ImRect PopupRect() const;
  // True when pressed.
  bool DrawItem(int index, const ImRect& rect) const;

  ImGuiID owner_ = 0;
  std::vector<std::string> items_;
  int highlighted_ = 0;
  ImRect anchor_;
  bool opened_ = false;
  std::optional<int> chosen_;
};

}  // namespace launcher
