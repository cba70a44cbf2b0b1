/*
 * Draws the column about the DLC folder and tells the caller, as a DlcFolderAction, which button
 * was pressed. DrawDlcFolderDetails fills it from the top: heading, description, the folder's
 * status or a drop zone, a hint or a notice, and a message about installed copies.
 * DrawDlcFolderButtons places its buttons from the bottom, so the details are measured first to
 * see whether the description still fits. For that, each block's height is worked out the same way
 * for measuring and for drawing, and the two must be changed together. All states come from
 * DlcFolderContent; nothing is kept between frames.
 */
#include "launcher/pages/dlc/dlc_folder_column.h"

#include "launcher/pages/dlc/dlc_list.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

constexpr TextStyle kBodyText{Font::kRegular, 15};
// What is measured before it is drawn is measured with these.
constexpr float kBodyLineSpacing = 1.5f;
constexpr float kMessageLineSpacing = 1.4f;

struct FolderStatus {
  std::string text;
  IconId icon = IconId::kNone;  // None: a spinner.
  ImU32 icon_color = color::kNone;
  float icon_stroke = 1.9f;
  ImU32 text_color = color::kTextMuted;
};

// The first case that fits wins. While a search runs, neither a missing folder nor the counts are
// shown, whatever the other fields say.
FolderStatus StatusOf(const DlcFolderContent& content, const Texts& texts) {
  if (content.reading) return {texts[Text::kSearchingPackages]};
  if (!content.folder_found) {
    return {.text = texts[Text::kDlcFolderUnavailable],
            .icon = IconId::kAlert,
            .icon_color = color::kRed,
            .text_color = color::kRed};
  }
  // Counts the packages of any game. A folder with packages but none for this game still gets the
  // check mark, and the text gives both numbers.
  if (content.packages == 0)
    return {texts[Text::kNoPackagesFound], IconId::kAlert, color::kTextTertiary};
  return {
      texts.Format(Text::kPackagesForGameFormat, content.packages, content.packages_for_this_game),
      IconId::kCheck, color::kGreen, 2.2f};
}

// What follows a message's icon, and what belongs to the message, starts this far in.
constexpr float kMessageIndent = 26;

float MessageHeight(float width, std::string_view text) {
  // The same width, style and spacing as in DrawMessage; otherwise the text would wrap differently
  // and what follows would overlap it or leave a hole.
  return WrappedTextHeight(kDlcDetailText, width - Scaled(kMessageIndent), kMessageLineSpacing,
                           text);
}

void DrawMessage(ImVec2 pos, float width, IconId icon, ImU32 icon_color, std::string_view text) {
  // The indent is taken off the width too, so the wrapped text ends at the column's edge.
  const float indent = Scaled(kMessageIndent);
  DrawIcon(icon, pos, 18, icon_color, 1.9f);
  DrawWrappedText(kDlcDetailText, pos + ImVec2(indent, 0), width - indent, kMessageLineSpacing,
                  color::kTextTertiary, text);
}

constexpr float kDropZoneHeight = 112;
constexpr float kBandPadding = 14;
constexpr float kBelowCard = 14;

float FolderBandHeight() {
  // Padding above and below and 2 between the two lines: 30 and the heights of both texts.
  // DrawFolderBand places its lines by the same numbers.
  return Scaled(2 * kBandPadding + 2) + TextLineHeight(kDlcNameText) +
         TextLineHeight(kDlcDetailText);
}

float DropHintHeight() {
  // The line itself and 16 of free space under it.
  return TextLineHeight(kDlcDetailText) + Scaled(16);
}

// These return their heights.
float DrawDropZone(ImVec2 pos, float width, const Texts& texts) {
  // Only a picture of where to drop: no input is handled here.
  const ImRect zone(pos, pos + ImVec2(width, Scaled(kDropZoneHeight)));
  DrawDashedRect(zone, color::kOutline, 14, 6, 4);
  DrawIcon(IconId::kUpload, {zone.GetCenter().x - Scaled(12), pos.y + Scaled(22)}, 24,
           color::kTextTertiary, 1.75f);
  const std::string text =
      ElideText(kDlcNameText, texts[Text::kDropFolderHere], width - Scaled(32));
  DrawText(kDlcNameText,
           {zone.GetCenter().x - TextWidth(kDlcNameText, text) / 2, pos.y + Scaled(56)},
           color::kText, text);
  return zone.GetHeight();
}

float DrawFolderBand(ImVec2 pos, float width, const Texts& texts, const DlcFolderContent& content) {
  constexpr float kIconSize = 22, kTextIndent = 36;
  // The second line starts 2 below the first, as FolderBandHeight counts it.
  const float status_top = Scaled(kBandPadding + 2) + TextLineHeight(kDlcNameText);
  const float height = FolderBandHeight();
  DrawRule(pos, width);
  DrawRule(pos + ImVec2(0, height), width);

  const FolderStatus status = StatusOf(content, texts);
  const ImVec2 icon_center = pos + ImVec2(Scaled(kIconSize / 2), height / 2);
  // No icon means that the search is still running.
  if (status.icon == IconId::kNone) {
    DrawSpinner(icon_center, 8, 2.2f);
  } else {
    DrawCenteredIcon(status.icon, icon_center, kIconSize, status.icon_color, status.icon_stroke);
  }

  const float text_width = width - Scaled(kTextIndent);
  DrawText(kDlcNameText, pos + Scaled(kTextIndent, kBandPadding), color::kText,
           ElideMiddle(kDlcNameText, platform::Utf8FromPath(content.folder), text_width));
  DrawText(kDlcDetailText, pos + ImVec2(Scaled(kTextIndent), status_top), status.text_color,
           ElideText(kDlcDetailText, status.text, text_width));
  return height;
}

// One line, in the place of the notice below.
float DrawDropHint(ImVec2 pos, float width, const Texts& texts) {
  const float line = TextLineHeight(kDlcDetailText);
  DrawCenteredIcon(IconId::kUpload, pos + ImVec2(Scaled(8), line / 2), 16, color::kTextMuted, 1.8f);
  DrawText(kDlcDetailText, pos + Scaled(24, 0), color::kTextMuted,
           ElideText(kDlcDetailText, texts[Text::kDlcFolderDropHint], width - Scaled(24)));
  // Not just the line: the free space below belongs to it, as in the measuring.
  return DropHintHeight();
}

// The notice of files that a deletion left, with the folder that holds them.
float FilesLeftHeight(float width, const Texts& texts) {
  // The wrapped message, one line for the folder and 12 of free space.
  return MessageHeight(width, texts[Text::kDlcFilesLeft]) + TextLineHeight(kDlcDetailText) +
         Scaled(12);
}

float DrawFilesLeft(ImVec2 pos, float width, const Texts& texts, const platform::Path& folder) {
  DrawMessage(pos, width, IconId::kAlert, color::kYellow, texts[Text::kDlcFilesLeft]);
  const float indent = Scaled(kMessageIndent);
  // The folder goes right under the message, however many lines that takes in the current
  // language.
  DrawText(kDlcDetailText, pos + ImVec2(indent, MessageHeight(width, texts[Text::kDlcFilesLeft])),
           color::kTextTertiary,
           ElideMiddle(kDlcDetailText, platform::Utf8FromPath(folder), width - indent));
  return FilesLeftHeight(width, texts);
}

// What became of the installed copies that are also in the folder.
struct CopiesMessage {
  std::string text;
  IconId icon = IconId::kInfo;
  ImU32 icon_color = color::kTextTertiary;
  bool offers_removal = false;  // With the button that deletes them.
};

constexpr ButtonStyle kRemoveCopiesStyle{ButtonKind::kDanger, {Font::kSemiBold, 14}, 34, 16, 10};
constexpr float kRemoveCopiesGap = 10;

// The order decides: a deletion in progress hides everything else, then come copies that can be
// deleted, then the result of the last deletion. Without any of these there is no message.
std::optional<CopiesMessage> CopiesMessageOf(const DlcFolderContent& content, const Texts& texts) {
  const auto size_text = [&](uint64_t bytes) {
    return FormatSize(bytes, texts[Text::kDecimalSign]);
  };
  const auto [count, bytes] = content.copies;
  if (content.freeing) return CopiesMessage{texts[Text::kDeletingCopies]};
  // Not offered during a search; an earlier result may then be shown instead.
  if (count > 0 && !content.reading) {
    return CopiesMessage{
        .text = count == 1 ? texts.Format(Text::kOneCopyInFolderFormat, size_text(bytes))
                           : texts.Format(Text::kCopiesInFolderFormat, count, size_text(bytes)),
        .offers_removal = true};
  }
  if (!content.freed) return std::nullopt;
  CopiesMessage message{texts.Format(Text::kCopiesDeletedFormat, content.freed->copies_deleted,
                                     size_text(content.freed->bytes_freed))};
  // Copies can still be counted at this point only while a search runs. The neutral icon then
  // stays, and the check mark appears only at a count of zero.
  if (count == 0) {
    message.icon = IconId::kCheck;
    message.icon_color = color::kGreen;
  }
  return message;
}

float CopiesMessageHeight(const CopiesMessage& message, float width) {
  return MessageHeight(width, message.text) +
         (message.offers_removal ? Scaled(kRemoveCopiesGap + kRemoveCopiesStyle.height) : 0);
}

// True when its button was pressed.
bool DrawCopiesMessage(ImVec2 pos, float width, const CopiesMessage& message, const Texts& texts) {
  DrawMessage(pos, width, message.icon, message.icon_color, message.text);
  // Without the button there is nothing to press, so only the text is drawn.
  if (!message.offers_removal) return false;
  const ImVec2 button = pos + ImVec2(Scaled(kMessageIndent),
                                     MessageHeight(width, message.text) + Scaled(kRemoveCopiesGap));
  return Button(kDlcRemoveCopiesButton, button, kRemoveCopiesStyle, texts[Text::kRemoveCopies]);
}

// From the column's lower end to the top of the buttons. Both public functions use it: one to
// place the buttons, the other to keep the texts away from them.
constexpr float kButtonsAboveBottom = 116;
// Left free above the buttons, as the page's own layout leaves at least.
constexpr float kLeastGapAboveButtons = 16;

}  // namespace

DlcFolderAction DrawDlcFolderDetails(const ImRect& column, const Texts& texts,
                                     const DlcFolderContent& content) {
  const float width = column.GetWidth();
  // Hidden while a deletion runs, whose own message is shown instead.
  const bool notice = !content.files_left.empty() && !content.freeing;
  const std::optional<CopiesMessage> message = CopiesMessageOf(content, texts);
  // A search shows the band even when no folder is set, since the spinner is part of it.
  const bool band = content.folder_set || content.reading;

  // The description gives way when what the column says now would reach the buttons; the
  // information dialog has it at length.
  const float heading = TextLineHeight(kDlcHeadingText) + Scaled(12);
  const float description =
      WrappedTextHeight(kBodyText, width, kBodyLineSpacing, texts[Text::kDlcFolderBody]) +
      Scaled(22);
  // The sum of what is drawn below the description, by the same conditions. A block added there
  // has to be added here too.
  const float rest = (band ? FolderBandHeight() : Scaled(kDropZoneHeight)) + Scaled(kBelowCard) +
                     (notice ? FilesLeftHeight(width, texts) : DropHintHeight()) +
                     (message ? CopiesMessageHeight(*message, width) : 0);
  // A column of 700 at scale 1 leaves 700 - 116 - 16 = 568. If heading and rest take 400, a
  // description of 160 is shown and one of 180 is left out. The other blocks are drawn in either
  // case.
  const float room = column.GetHeight() - Scaled(kButtonsAboveBottom + kLeastGapAboveButtons);
  const bool described = heading + description + rest <= room;

  ImVec2 pos = column.Min;
  DrawText(kDlcHeadingText, pos, color::kText, texts[Text::kDlcFolder]);
  pos.y += heading;
  if (described) {
    DrawWrappedText(kBodyText, pos, width, kBodyLineSpacing, color::kTextTertiary,
                    texts[Text::kDlcFolderBody]);
    pos.y += description;
  }
  pos.y += band ? DrawFolderBand(pos, width, texts, content) : DrawDropZone(pos, width, texts);
  pos.y += Scaled(kBelowCard);
  // The notice takes the place of the hint.
  pos.y += notice ? DrawFilesLeft(pos, width, texts, content.files_left)
                  : DrawDropHint(pos, width, texts);
  // Drawing the message and reading its button are one call, so it is made exactly when there is a
  // message.
  return message && DrawCopiesMessage(pos, width, *message, texts) ? DlcFolderAction::kRemoveCopies
                                                                   : DlcFolderAction::kNone;
}

DlcFolderAction DrawDlcFolderButtons(const ImRect& column, const Texts& texts,
                                     const DlcFolderContent& content) {
  constexpr float kLinkSize = 15;
  const ImVec2 pos(column.Min.x, column.Max.y - Scaled(kButtonsAboveBottom));
  // Choosing a folder is the main thing to do until one is set; after that the button steps back.
  const ButtonStyle style{
      .kind = content.folder_set ? ButtonKind::kSecondary : ButtonKind::kPrimary, .height = 48};
  const char* label = texts[content.folder_set ? Text::kChangeDlcFolder : Text::kChooseFolder];
  // Disabled during a search, so the folder can't be changed in the middle of it.
  const bool choose = Button(kDlcChooseButton, pos, style, label, !content.reading);
  const ImVec2 link =
      pos + ImVec2(ButtonWidth(style, label) + Scaled(22),
                   (Scaled(style.height) - TextLineHeight({Font::kSemiBold, kLinkSize})) / 2);
  const bool open = LinkButton(kDlcOpenLink, link, texts[Text::kOpenDlcFolder], kLinkSize);
  // Checked only after both are drawn; returning earlier would leave out the link for the frame of
  // the press.
  if (choose) return DlcFolderAction::kChooseFolder;
  return open ? DlcFolderAction::kOpenFolder : DlcFolderAction::kNone;
}

}  // namespace launcher
