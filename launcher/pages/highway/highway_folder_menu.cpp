/*
 * Shows a two-item popup beside an anchor and carries out the chosen action on the highway folder.
 * Open only records the anchor and the focus to return to; Draw opens the popup, handles its items
 * and closes it. A folder chosen in the system's dialog arrives in some later Draw, usually after
 * the menu is gone, and is then written to the options and saved. Draw must therefore run every
 * frame, whether the menu is open or not.
 */
#include "launcher/pages/highway/highway_folder_menu.h"

#include <SDL3/SDL_gamepad.h>

#include "launcher/app/app.h"
#include "launcher/ui/kit.h"
#include "platform/desktop.h"
#include "platform/files.h"

namespace launcher {
namespace {

constexpr const char* kPopupId = "##highway_folder_menu";
constexpr float kWidth = 300;
constexpr float kItemHeight = 46;
constexpr float kInset = 6;
constexpr float kRounding = 12;
constexpr float kItemRounding = 8;
constexpr float kFooterHeight = 52;
constexpr float kIconLeft = 14;
constexpr float kLabelLeft = 44;
constexpr float kLabelRoom = 54;
constexpr TextStyle kLabelStyle{Font::kSemiBold, 15};

struct MenuItem {
  Text label;
  IconId icon;
};
constexpr MenuItem kItems[] = {{Text::kOpenInExplorer, IconId::kFolder},
                               {Text::kChangeHighwayFolder, IconId::kPencil}};

// An empty name is skipped, and a failure is ignored: the caller goes on either way.
void MakeFolder(const std::string& folder) {
  if (!folder.empty()) (void)platform::CreateFolders(platform::PathFromUtf8(folder));
}

}  // namespace

void HighwayFolderMenu::Open(const ImRect& anchor) {
  open_ = true;
  // With shown_ false, the next Draw calls OpenPopup and gives the first item the focus.
  shown_ = false;
  anchor_ = anchor;
  return_focus_ = ImGui::GetFocusID();
}

void HighwayFolderMenu::Close() {
  open_ = false;
  shown_ = false;
  anchor_ = {};
}

// The menu's right edge lines up with the anchor's. At scale 1 it is 2 * 46 + 2 * 6 = 104 high. In
// a viewport 1080 high the limit is 1028: an anchor ending at 900 gives 906 + 104 = 1010, which
// fits, while one ending at 930 gives 1040, so the menu goes above.
ImRect HighwayFolderMenu::MenuRect() const {
  const ImVec2 size(Scaled(kWidth), Scaled(2 * kItemHeight + 2 * kInset));
  float top = anchor_.Max.y + Scaled(kInset);
  const float limit = ImGui::GetMainViewport()->Size.y - Snap(Scaled(kFooterHeight));
  if (top + size.y > limit) top = anchor_.Min.y - Scaled(kInset) - size.y;
  const ImVec2 pos = Snap(ImVec2(anchor_.Max.x - size.x, top));
  return {pos, pos + size};
}

void HighwayFolderMenu::Draw() {
  // Comes before the open check, because choosing the item closes the menu long before the dialog
  // answers.
  TakeHighwayFolderChoice();
  if (!open_) return;
  if (!shown_) ImGui::OpenPopup(kPopupId);
  const ImRect rect = MenuRect();
  const bool open = BeginBarePopup(kPopupId, rect);
  if (!open) {
    // The popup was up and ImGui has closed it, as after a click outside. If it has not been shown
    // yet, the state stays and the next Draw tries again.
    if (shown_) Close();
    return;
  }
  const bool first_frame = !shown_;
  shown_ = true;
  FillRect(rect, color::kPanel, kRounding);
  StrokeRect(rect, color::kHairline, kRounding);
  std::optional<int> pressed;
  for (int i = 0; i < std::ssize(kItems); ++i) {
    const ImVec2 pos = rect.Min + Scaled(kInset, kInset + i * kItemHeight);
    const ImRect item(pos, {rect.Max.x - Scaled(kInset), pos.y + Scaled(kItemHeight)});
    if (DrawItem(i, item, first_frame)) pressed = i;
  }
  app_.footer.SetDialogHints({{GlyphAction::kConfirm, app_.texts[Text::kHintSelect]},
                              {GlyphAction::kBack, app_.texts[Text::kCancel]}});

  // The first frame ignores Back, so a press from before the menu appeared cannot close it at
  // once.
  const bool cancelled = !first_frame && ActionPressed(GlyphAction::kBack);
  if (pressed || cancelled) {
    // Close leaves return_focus_ alone, which is still needed below.
    Close();
    ImGui::CloseCurrentPopup();
    if (pressed == 1) ChooseHighwayFolder();
    if (pressed == 0) OpenFolder();
    if (return_focus_ != 0) RequestFocus(return_focus_, app_.input.pad_input() || SDL_HasGamepad());
  }
  ImGui::EndPopup();
}

bool HighwayFolderMenu::DrawItem(int index, const ImRect& rect, bool first_frame) {
  ImGui::PushID(index);
  // SetKeyboardFocusHere acts on the next item, so it must precede ItemBehavior.
  if (first_frame && index == 0) ImGui::SetKeyboardFocusHere();
  const ItemState item = ItemBehavior("##folder_item", rect);
  ImGui::PopID();
  const bool lit = item.hovered || item.focused;
  if (item.focused) {
    FillRect(rect, WithAlpha(color::kAccent, 0.16f), kItemRounding);
  } else if (item.hovered) {
    FillRect(rect, WithAlpha(color::kWhite, 0.06f), kItemRounding);
  }
  const float icon = 18;
  DrawIcon(kItems[index].icon,
           {rect.Min.x + Scaled(kIconLeft), rect.GetCenter().y - Scaled(icon) / 2}, icon,
           item.focused ? color::kText : color::kTextTertiary, 1.9f);
  const char* label = app_.texts[kItems[index].label];
  DrawText(kLabelStyle, {rect.Min.x + Scaled(kLabelLeft), rect.Min.y},
           lit ? color::kText : color::kTextSecondary,
           ElideText(kLabelStyle, label, rect.GetWidth() - Scaled(kLabelRoom)), rect.GetHeight());
  return item.pressed;
}

void HighwayFolderMenu::OpenFolder() {
  const std::string& folder = app_.options.highway_folder;
  MakeFolder(folder);
  platform::OpenWithShell(platform::PathFromUtf8(folder));
}

void HighwayFolderMenu::ChooseHighwayFolder() {
  const std::string& folder = app_.options.highway_folder;
  MakeFolder(folder);
  dialog_.ChooseFolder(app_.window, folder);
}

void HighwayFolderMenu::TakeHighwayFolderChoice() {
  if (const auto chosen = dialog_.Take()) ApplyFolderChoice(*chosen);
}

bool HighwayFolderMenu::ApplyFolderChoice(const std::string& chosen) {
  LauncherOptions& options = app_.options;
  // An empty answer is turned away too, so highway_folder cannot be emptied from here.
  if (chosen.empty() || chosen == options.highway_folder) return false;
  options.highway_folder = chosen;
  // The empty name stands for the game's own surface.
  if (options.highway_picture != kRandomPicture) options.highway_picture.clear();
  app_.SaveOptions();
  return true;
}

}  // namespace launcher
