#include "launcher/pages/dlc/dlc_page.h"

#include "launcher/dlc/choices.h"
#include "launcher/dlc/folders.h"
#include "launcher/ui/kit.h"
#include "platform/desktop.h"

namespace launcher {
namespace {

constexpr char kChooseButton[] = "##dlc_choose";
constexpr char kOpenLink[] = "##dlc_open";
constexpr char kRemoveCopiesButton[] = "##dlc_remove_copies";

// From the page's left edge.
constexpr float kMargin = 56;
constexpr float kFolderColumnWidth = 340;
constexpr float kDividerX = 432;
constexpr float kListX = 472;
constexpr float kColumnsTop = 124;

constexpr TextStyle kPageTitleText{Font::kTitleSemiBold, 44, 0.015f};
constexpr TextStyle kSubtitleText{Font::kRegular, 16};
constexpr TextStyle kBodyText{Font::kRegular, 15};

struct FolderStatus {
  std::string text;
  IconId icon = IconId::kNone;  // None: a spinner.
  ImU32 icon_color = color::kNone;
  float icon_stroke = 1.9f;
  ImU32 text_color = color::kTextMuted;
};

FolderStatus StatusOf(const DlcModel& model, const Texts& texts) {
  const DlcLibrary& library = model.library();
  if (model.IsReadingLibrary()) return {texts[Text::kSearchingPackages]};
  if (!library.folder_found) {
    return {.text = texts[Text::kDlcFolderUnavailable],
            .icon = IconId::kAlert,
            .icon_color = color::kRed,
            .text_color = color::kRed};
  }
  if (library.packages.empty())
    return {texts[Text::kNoPackagesFound], IconId::kAlert, color::kTextTertiary};
  return {texts.Format(Text::kPackagesForGameFormat, library.packages.size(),
                       model.packages_for_this_game()),
          IconId::kCheck, color::kGreen, 2.2f};
}

// What follows a message's icon, and what belongs to the message, starts this far in.
constexpr float kMessageIndent = 26;

// Returns its height.
float DrawMessage(ImVec2 pos, float width, IconId icon, ImU32 icon_color, std::string_view text) {
  const float indent = Scaled(kMessageIndent);
  DrawIcon(icon, pos, 18, icon_color, 1.9f);
  return DrawWrappedText(kDlcDetailText, pos + ImVec2(indent, 0), width - indent, 1.4f,
                         color::kTextTertiary, text);
}

}  // namespace

DlcPage::DlcPage(App& app) : Feature(app) {
  app.AttachPage(PageId::kDlc, {.draw = [this](const ImRect& area) { Draw(area); }});
  app.busy.While(BusyReason::kDlc, [this] {
    const auto& question = app_.dialogs.confirm();
    return app_.page() == PageId::kDlc && question && question->destroys;
  });
}

// The game's list is kept up to date whether or not the page is ever opened.
void DlcPage::Poll() {
  if (!std::exchange(readings_started_, true)) model_.ReadBoth();
  if (const auto chosen = dialog_.Take()) model_.SetDlcFolder(*chosen);
}

void DlcPage::OnFileDropped(const std::string& path) {
  if (app_.page() == PageId::kDlc && !app_.install_flow) model_.SetDlcFolder(path);
}

void DlcPage::Draw(const ImRect& area) {
  DrawText(kPageTitleText, area.Min + Scaled(kMargin, 20), color::kText,
           ToUpperUtf8(app_.texts[Text::kTabDlc]), Scaled(48.4f));
  DrawText(kSubtitleText, area.Min + Scaled(kMargin, 74), color::kTextTertiary,
           app_.texts[Text::kDlcSubtitle]);

  const ImVec2 divider = area.Min + Scaled(kDividerX, kColumnsTop + 4);
  FillRect({divider, {divider.x + LinePixels(), area.Max.y - Scaled(38)}}, color::kHairline);
  const ImVec2 left = area.Min + Scaled(kMargin, kColumnsTop);
  DrawFolderColumn({left, {left.x + Scaled(kFolderColumnWidth), area.Max.y}});
  list_.Draw({area.Min + Scaled(kListX, kColumnsTop), area.Max - Scaled(kMargin, 28)},
             ImGui::GetID(kChooseButton));

  // From the left column, the list regains the row that it last had.
  const ImGuiID focused = ImGui::GetFocusID();
  if (PendingNavigationMove() == ImGuiDir_Right && list_.focus() != 0 &&
      (focused == ImGui::GetID(kOpenLink) || focused == ImGui::GetID(kRemoveCopiesButton))) {
    ImGui::NavMoveRequestCancel();
    RequestFocus(list_.focus(), true);
  }
  if (!AnyPopupOpen() && ActionPressed(GlyphAction::kY)) ShowInfo();
}

void DlcPage::DrawFolderColumn(const ImRect& column) {
  const float width = column.GetWidth();
  ImVec2 pos = column.Min;
  DrawText(kDlcHeadingText, pos, color::kText, app_.texts[Text::kDlcFolder]);
  pos.y += TextLineHeight(kDlcHeadingText) + Scaled(12);
  pos.y += DrawWrappedText(kBodyText, pos, width, 1.5f, color::kTextTertiary,
                           app_.texts[Text::kDlcFolderBody]);
  pos.y += Scaled(22);
  pos.y += HasFolder() || model_.IsReadingLibrary() ? DrawFolderBand(pos, width)
                                                    : DrawDropZone(pos, width);
  pos.y += Scaled(14);

  // The notice takes the place of the hint: both would run into the buttons.
  if (model_.files_left() && !model_.IsFreeing()) {
    pos.y += DrawFilesLeft(pos, width);
  } else {
    const float line = TextLineHeight(kDlcDetailText);
    DrawCenteredIcon(IconId::kUpload, pos + ImVec2(Scaled(8), line / 2), 16, color::kTextMuted,
                     1.8f);
    DrawText(kDlcDetailText, pos + Scaled(24, 0), color::kTextMuted,
             ElideText(kDlcDetailText, app_.texts[Text::kDlcFolderDropHint], width - Scaled(24)));
    pos.y += line + Scaled(16);
  }
  DrawCopiesMessage(pos, width);
  DrawButtons({pos.x, column.Max.y - Scaled(116)});
}

float DlcPage::DrawDropZone(ImVec2 pos, float width) const {
  const ImRect zone(pos, pos + ImVec2(width, Scaled(112)));
  DrawDashedRect(zone, color::kOutline, 14, 6, 4);
  DrawIcon(IconId::kUpload, {zone.GetCenter().x - Scaled(12), pos.y + Scaled(22)}, 24,
           color::kTextTertiary, 1.75f);
  const std::string text =
      ElideText(kDlcNameText, app_.texts[Text::kDropFolderHere], width - Scaled(32));
  DrawText(kDlcNameText,
           {zone.GetCenter().x - TextWidth(kDlcNameText, text) / 2, pos.y + Scaled(56)},
           color::kText, text);
  return zone.GetHeight();
}

float DlcPage::DrawFolderBand(ImVec2 pos, float width) const {
  constexpr float kPadding = 14, kIconSize = 22, kTextIndent = 36;
  const float status_top = Scaled(kPadding + 2) + TextLineHeight(kDlcNameText);
  const float height = status_top + TextLineHeight(kDlcDetailText) + Scaled(kPadding);
  DrawRule(pos, width);
  DrawRule(pos + ImVec2(0, height), width);

  const FolderStatus status = StatusOf(model_, app_.texts);
  const ImVec2 icon_center = pos + ImVec2(Scaled(kIconSize / 2), height / 2);
  if (status.icon == IconId::kNone) {
    DrawSpinner(icon_center, 8, 2.2f);
  } else {
    DrawCenteredIcon(status.icon, icon_center, kIconSize, status.icon_color, status.icon_stroke);
  }

  const platform::Path folder =
      HasFolder() ? model_.library().folder : ReadDlcLibraryFolder(app_.game_folder);
  const float text_width = width - Scaled(kTextIndent);
  DrawText(kDlcNameText, pos + Scaled(kTextIndent, kPadding), color::kText,
           ElideMiddle(kDlcNameText, platform::Utf8FromPath(folder), text_width));
  DrawText(kDlcDetailText, pos + ImVec2(Scaled(kTextIndent), status_top), status.text_color,
           ElideText(kDlcDetailText, status.text, text_width));
  return height;
}

float DlcPage::DrawFilesLeft(ImVec2 pos, float width) const {
  const float height =
      DrawMessage(pos, width, IconId::kAlert, color::kYellow, app_.texts[Text::kDlcFilesLeft]);
  const float indent = Scaled(kMessageIndent);
  const std::string folder = platform::Utf8FromPath(DeletedDlcFolder(app_.game_folder));
  DrawText(kDlcDetailText, pos + ImVec2(indent, height), color::kTextTertiary,
           ElideMiddle(kDlcDetailText, folder, width - indent));
  return height + TextLineHeight(kDlcDetailText) + Scaled(12);
}

void DlcPage::DrawCopiesMessage(ImVec2 pos, float width) {
  const Texts& texts = app_.texts;
  const auto size_text = [&](uint64_t bytes) {
    return FormatSize(bytes, texts[Text::kDecimalSign]);
  };
  const auto inform = [&](std::string_view text) {
    return DrawMessage(pos, width, IconId::kInfo, color::kTextTertiary, text);
  };
  const auto [count, bytes] = model_.copies();

  if (model_.IsFreeing()) {
    inform(texts[Text::kDeletingCopies]);
  } else if (count > 0 && !model_.IsReadingLibrary()) {
    const float height =
        inform(count == 1 ? texts.Format(Text::kOneCopyInFolderFormat, size_text(bytes))
                          : texts.Format(Text::kCopiesInFolderFormat, count, size_text(bytes)));
    constexpr ButtonStyle kStyle{ButtonKind::kDanger, {Font::kSemiBold, 14}, 34, 16, 10};
    const ImVec2 button = pos + ImVec2(Scaled(kMessageIndent), height + Scaled(10));
    if (Button(kRemoveCopiesButton, button, kStyle, texts[Text::kRemoveCopies])) {
      AskFreeCopies();
    }
  } else if (const auto& freed = model_.freed()) {
    const std::string text = texts.Format(Text::kCopiesDeletedFormat, freed->copies_deleted,
                                          size_text(freed->bytes_freed));
    count == 0 ? DrawMessage(pos, width, IconId::kCheck, color::kGreen, text) : inform(text);
  }
}

void DlcPage::DrawButtons(ImVec2 pos) {
  constexpr float kLinkSize = 15;
  const ButtonStyle style{.kind = HasFolder() ? ButtonKind::kSecondary : ButtonKind::kPrimary,
                          .height = 48};
  const char* label = app_.texts[HasFolder() ? Text::kChangeDlcFolder : Text::kChooseFolder];
  if (Button(kChooseButton, pos, style, label, !model_.IsReadingLibrary()))
    dialog_.ChooseFolder(app_.window);
  app_.focus.page_first_item = ImGui::GetID(kChooseButton);

  const ImVec2 link =
      pos + ImVec2(ButtonWidth(style, label) + Scaled(22),
                   (Scaled(style.height) - TextLineHeight({Font::kSemiBold, kLinkSize})) / 2);
  if (LinkButton(kOpenLink, link, app_.texts[Text::kOpenDlcFolder], kLinkSize)) OpenFolder();
}

void DlcPage::OpenFolder() const {
  if (model_.library().folder_found) return platform::OpenWithShell(model_.library().folder);
  const platform::Path content = ContentFolder(app_.game_folder);
  (void)platform::CreateFolders(content);
  platform::OpenWithShell(content);
}

void DlcPage::AskFreeCopies() {
  const Texts& texts = app_.texts;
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
