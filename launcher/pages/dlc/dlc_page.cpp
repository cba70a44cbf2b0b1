/*
 * Joins the folder column and the package list into one page and connects both to the model. Poll
 * starts the first readings and collects the chosen folder; Draw lays out the columns, then
 * handles moves between them and the info button. The folder column returns an action, which the
 * page carries out by opening a dialog, opening a folder or asking before copies are deleted. The
 * model is updated even while another page is shown.
 */
#include "launcher/pages/dlc/dlc_page.h"

#include "launcher/dlc/choices.h"
#include "launcher/dlc/folders.h"
#include "launcher/ui/kit.h"
#include "platform/desktop.h"

namespace launcher {
namespace {

// From the page's left edge.
constexpr float kMargin = 56;
constexpr float kFolderColumnWidth = 340;
// The folder column ends at 56 + 340 = 396, so the divider stands 36 units to its right and the
// list begins 40 units after the divider.
constexpr float kDividerX = 432;
constexpr float kListX = 472;
constexpr float kColumnsTop = 124;

constexpr TextStyle kPageTitleText{Font::kTitleSemiBold, 44, 0.015f};
constexpr TextStyle kSubtitleText{Font::kRegular, 16};

}  // namespace

// The column runs down to the page's bottom edge, without the bottom margin that the list has.
ImRect DlcFolderColumnRect(const ImRect& page) {
  const ImVec2 left = page.Min + Scaled(kMargin, kColumnsTop);
  return {left, {left.x + Scaled(kFolderColumnWidth), page.Max.y}};
}

DlcPage::DlcPage(App& app) : Feature(app) {
  app.AttachPage(PageId::kDlc, {.draw = [this](const ImRect& area) { Draw(area); }});
  // The launcher counts as busy while a question that would destroy something is open on this
  // page; other dialogs do not count.
  app.busy.While(BusyReason::kDlc, [this] {
    const auto& question = app_.dialogs.confirm();
    return app_.page() == PageId::kDlc && question && question->destroys;
  });
}

// The game's list is kept up to date whether or not the page is ever opened.
void DlcPage::Poll() {
  // The exchange returns false on the first call only, so the readings start once.
  if (!std::exchange(readings_started_, true)) model_.ReadBoth();
  // The folder dialog delivers its answer later, so each poll looks for one.
  if (const auto chosen = dialog_.Take()) model_.SetDlcFolder(*chosen);
}

void DlcPage::OnFileDropped(const std::string& path) {
  // A drop is ignored on other pages and while an install flow exists.
  if (app_.page() == PageId::kDlc && !app_.install_flow) model_.SetDlcFolder(path);
}

void DlcPage::Draw(const ImRect& area) {
  DrawText(kPageTitleText, area.Min + Scaled(kMargin, 20), color::kText,
           ToUpperUtf8(app_.texts[Text::kTabDlc]), Scaled(48.4f));
  DrawText(kSubtitleText, area.Min + Scaled(kMargin, 74), color::kTextTertiary,
           app_.texts[Text::kDlcSubtitle]);

  const ImVec2 divider = area.Min + Scaled(kDividerX, kColumnsTop + 4);
  // One physical line wide at any scale, since its width is not put through Scaled.
  FillRect({divider, {divider.x + LinePixels(), area.Max.y - Scaled(38)}}, color::kHairline);
  DrawFolderColumn(DlcFolderColumnRect(area));
  list_.Draw({area.Min + Scaled(kListX, kColumnsTop), area.Max - Scaled(kMargin, 28)},
             ImGui::GetID(kDlcChooseButton));

  // From the left column, the list regains the row that it last had.
  const ImGuiID focused = ImGui::GetFocusID();
  // With an empty list the focus id is 0, and the move is left to ImGui.
  if (PendingNavigationMove() == ImGuiDir_Right && list_.focus() != 0 &&
      (focused == ImGui::GetID(kDlcOpenLink) || focused == ImGui::GetID(kDlcRemoveCopiesButton))) {
    ImGui::NavMoveRequestCancel();
    RequestFocus(list_.focus(), true);
  }
  if (!AnyPopupOpen() && ActionPressed(GlyphAction::kY)) ShowInfo();
}

DlcFolderContent DlcPage::FolderContent() const {
  const DlcLibrary& library = model_.library();
  // Comes from the last finished reading, so a newly chosen folder does not appear here until its
  // reading ends.
  const bool folder_set = !library.folder.empty();
  const bool reading = model_.IsReadingLibrary();
  // Before the first reading's result, the card shows the folder that is being read.
  return {
      .folder_set = folder_set,
      .reading = reading,
      .folder = reading && !folder_set ? ReadDlcLibraryFolder(app_.game_folder) : library.folder,
      .folder_found = library.folder_found,
      .packages = library.packages.size(),
      .packages_for_this_game = model_.packages_for_this_game(),
      .files_left = model_.files_left() ? DeletedDlcFolder(app_.game_folder) : platform::Path(),
      .freeing = model_.IsFreeing(),
      .copies = model_.copies(),
      .freed = model_.freed()};
}

void DlcPage::DrawFolderColumn(const ImRect& column) {
  // Built once per frame, so that both parts of the column show the same state.
  const DlcFolderContent content = FolderContent();
  const DlcFolderAction details = DrawDlcFolderDetails(column, app_.texts, content);
  const DlcFolderAction buttons = DrawDlcFolderButtons(column, app_.texts, content);
  app_.focus.page_first_item = ImGui::GetID(kDlcChooseButton);
  // If both parts report an action in one frame, the one from the details wins and the button's is
  // dropped.
  switch (details == DlcFolderAction::kNone ? buttons : details) {
    case DlcFolderAction::kChooseFolder:
      return dialog_.ChooseFolder(app_.window);
    case DlcFolderAction::kOpenFolder:
      return OpenFolder();
    case DlcFolderAction::kRemoveCopies:
      return AskFreeCopies();
    case DlcFolderAction::kNone:
      return;
  }
}

void DlcPage::OpenFolder() const {
  // Without a folder that was found, the game's content folder opens instead. It is created first,
  // as it may not exist yet.
  if (model_.library().folder_found) return platform::OpenWithShell(model_.library().folder);
  const platform::Path content = ContentFolder(app_.game_folder);
  (void)platform::CreateFolders(content);
  platform::OpenWithShell(content);
}

void DlcPage::AskFreeCopies() {
  const Texts& texts = app_.texts;
  // Nothing is deleted here: the action runs only if the player confirms. The count and size are
  // those at the time of asking, while FreeCopies works from the library as it is when confirmed.
  // The destroys flag is what the busy check in the constructor looks for.
  app_.dialogs.ShowConfirm(
      {.title = texts[Text::kRemoveCopiesTitle],
       .text = texts.Format(Text::kRemoveCopiesBodyFormat, model_.copies().count,
                            FormatSize(model_.copies().bytes, texts[Text::kDecimalSign]),
                            platform::Utf8FromPath(ContentFolder(app_.game_folder).parent_path())),
       .action_label = texts[Text::kDeleteCopies],
       .action = [this] { model_.FreeCopies(); },
       .destroys = true});
}

void DlcPage::ShowInfo() const {
  const Texts& texts = app_.texts;
  app_.dialogs.ShowInfo(
      {.kicker = texts[Text::kMoreInfo],
       .title = texts[Text::kDlcFolder],
       .body = texts[Text::kDlcFolderDetail],
       .bullets = {texts[GameText::kDlcSongsHint], texts[Text::kForeignPackageHarmless],
                   texts[Text::kDlcFolderDropHint]}});
}

}  // namespace launcher
