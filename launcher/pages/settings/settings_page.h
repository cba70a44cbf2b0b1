// The Mods and the Settings tab. They share one frame: the categories on the left, and the current
// one's rows or content on the right. A change is saved at the end of the frame in which it is
// made.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "launcher/app/feature.h"
#include "launcher/app/page_id.h"
#include "launcher/pages/settings/row_list.h"

namespace launcher {

struct SettingsCategory;

class SettingsPage : public Feature {
 public:
  explicit SettingsPage(App& app);

  // Gives another feature a place in a category. For one with rows (Highway) that is a panel beside
  // them. One without (Packs, Updates) is listed from now on, and `draw` gets all of its area and
  // gives the footer's hints; it should set focus.page_first_item, which is where Right leads.
  void AttachContent(PageId category, std::function<void(const ImRect& area)> draw);

  // The current category's item in the list on the left, for such content to lead back to.
  ImGuiID category_item() const { return category_item_; }

  // The keyboard controls that sit on the debug keys, joined by commas.
  std::function<std::string()> controls_on_debug_keys;

 private:
  void Draw(const ImRect& page);
  bool IsListed(const SettingsCategory& category) const;
  void DrawCategoryList(const ImRect& page, PageId current);
  ImGuiID DrawCategoryItem(const SettingsCategory& category, const ImRect& rect, bool current);
  void DrawRows(const SettingsCategory& category, const ImRect& area, const ImRect& footer);
  void SetRowHints();

  std::map<PageId, RowList> row_lists_;
  std::map<PageId, std::function<void(const ImRect&)>> contents_;
  ImGuiID category_item_ = 0;
  ImGuiID entry_item_ = 0;  // Where the focus enters the current category.
};

}  // namespace launcher
