/*
 * Draws the current step of the installation and turns presses into a change of the flow or an
 * action for the caller. Each call builds a view around a new column; the view picks the step from
 * the flow, stacks the step's blocks from the top and puts the buttons in a fixed row at the
 * bottom. Changes of step, extraction and cancelling go straight to the flow, while quitting,
 * browsing, playing and the settings are returned, since they concern the App.
 */
#include "launcher/pages/install/install_page.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/identity.h"
#include "launcher/base/folders.h"
#include "launcher/pages/install/install_column.h"
#include "platform/files.h"

namespace launcher {
namespace {

using Action = InstallPageAction;
using State = IsoExtractionStatus::State;
using common::kGameName;

constexpr std::string_view kRegion = "USA";
// Compared with the free space in full bytes but shown with one decimal, so the row can be red
// while both figures read the same: 7'200'000'000 bytes free also show as 6.7.
constexpr uint64_t kInstalledGameBytes = 7'220'319'995;
constexpr std::string_view kNothingYet = "—";

constexpr GlyphButtonStyle kMainButton = {.text = {Font::kTitleSemiBold, 28, 0.02f},
                                          .height = 64,
                                          .padding = 26,
                                          .rounding = 14,
                                          .glyph_size = 28,
                                          .glyph_gap = 14};
constexpr GlyphButtonStyle kExtractButton = [] {
  GlyphButtonStyle style = kMainButton;
  style.text.size = 22;
  style.height = 56;
  return style;
}();
constexpr GlyphButtonStyle kChooseButton = {
    .text = {Font::kTitleSemiBold, 20, 0.02f}, .glyph_size = 24, .glyph_gap = 12};
constexpr GlyphButtonStyle kReviewButton = {.kind = ButtonKind::kSecondary,
                                            .glyph = GlyphAction::kX};
// The heights go with the drops given to ButtonPos and Beside, so that neighbours share a centre
// line: 48 high at drop 8 has its middle at 32, like the main button's 64 at drop 0; 44 at drop 14
// has it at 36, like the extract button's 56 at drop 8.
constexpr ButtonStyle kSideButton = {.height = 48, .padding = 24};
constexpr ButtonStyle kLowSideButton = {.height = 44, .padding = 24};
constexpr ButtonStyle kCancelButton = {.kind = ButtonKind::kDanger, .height = 48, .padding = 24};

constexpr float kButtonInset = 2;  // Leaves room for the focus ring.
constexpr float kButtonGap = 20;

std::string FileNameOf(const IsoCheck& check) {
  return platform::Utf8FromPath(check.image_path.filename());
}

// From the top of the style's line down to its baseline.
float Ascent(const TextStyle& style) {
  return Scaled(style.size) * MetricsOf(style.font).baseline;
}

// An open arc without a track, unlike the kit's spinner.
void DrawCheckingSpinner(ImVec2 center) {
  constexpr float kRadiansPerSecond = 5;
  constexpr float kArcRadians = 4.7f;
  // The angle comes from the clock, so no state is kept between frames. At 5 radians a second a
  // turn takes about 1.26 seconds, and 4.7 radians leave a quarter of the circle open.
  const float start = static_cast<float>(ImGui::GetTime()) * kRadiansPerSecond;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PathArcTo(center, Scaled(8), start, start + kArcRadians, 32);
  list->PathStroke(color::kAccent, ImDrawFlags_None, Scaled(2.2f));
}

// Without the popup test, a Back press meant for a popup would also act on the page beneath it.
bool Shortcut(GlyphAction action) {
  return !AnyPopupOpen() && ActionPressed(action);
}

// Lives for one frame, so the column starts at the top again each time and whatever must last,
// such as the step, belongs in the flow. It holds references to the flow, the context and the
// texts and must not outlive the call that passes them.
class InstallPageView {
 public:
  InstallPageView(const ImRect& page, InstallFlow& flow, const InstallPageContext& context)
      : flow_(flow), context_(context), texts_(context.texts), column_(page) {}

  Action Draw() {
    switch (flow_.step()) {
      case InstallStep::kWelcome:
        return WelcomeStep();
      case InstallStep::kIsoFile:
        return ImageStep();
      case InstallStep::kInstallation:
        return InstallationStep();
      case InstallStep::kReady:
        return ReadyStep();
    }
    return Action::kNone;
  }

 private:
  Action WelcomeStep() {
    column_.DrawInstallHeading(texts_[GameText::kWelcomeTitle], texts_[GameText::kWelcomeBody]);
    column_.Skip(22);
    DrawRequirements();

    const std::string_view start = texts_[Text::kStartInstall];
    if (MainButton("##start", start)) flow_.GoTo(InstallStep::kIsoFile);
    const bool quit = BackButton("##quit", Beside(kMainButton, start), kSideButton, Text::kQuit);
    return quit ? Action::kQuit : Action::kNone;
  }

  void DrawRequirements() {
    const uint64_t free = FreeBytes();
    column_.Divider();
    column_.DrawInstallRow(IconId::kDisc, texts_[Text::kYourIso],
                           texts_.Format(Text::kYourIsoFormat, kGameName));
    column_.DrawInstallRow(IconId::kFolder, texts_[Text::kInstalledNextToLauncher],
                           texts_.Format(Text::kExtractedIntoFormat, common::kGameProgram));
    column_.DrawInstallRow(
        IconId::kDrive, texts_[Text::kFreeSpaceNeeded],
        texts_.Format(Text::kFreeSpaceNeededFormat, GiB(kInstalledGameBytes), GiB(free)),
        free < kInstalledGameBytes ? color::kRed : color::kTextTertiary);

    const std::string_view note = texts_[Text::kNoGameFilesIncluded];
    const float height = WrappedTextHeight(InstallColumn::kNoteStyle, column_.width,
                                           InstallColumn::kNoteLineSpacing, note);
    const float above_buttons = column_.buttons_top - Scaled(16) - height;
    // The note sits 16 above the buttons unless the rows reach too far down. At scale 1, with the
    // buttons at 700 and a note 40 high, that is 644; rows that end at 600 leave it there, rows
    // that end at 650 push it to 664.
    column_.Note(std::max(above_buttons, column_.y + Scaled(14)), note, color::kTextMuted);
  }

  Action ImageStep() {
    column_.DrawInstallHeading(texts_[Text::kChooseIsoTitle],
                               texts_.Format(Text::kChooseIsoBodyFormat, kGameName));
    column_.Skip(26);
    const bool valid = flow_.HasValidImage();
    // The `|=` below always calls its right side, so the button is still drawn when X was pressed;
    // `||` would leave it out of that frame.
    bool choose = Shortcut(GlyphAction::kX);
    // A finished check without a valid image puts the reason in place of the drop zone. Otherwise
    // the zone stays, with a card below it while a check runs or once the image is valid.
    if (flow_.iso_check() && !valid) {
      DrawRejection(*flow_.iso_check());
      choose |= ChooseAnotherButton();
    } else {
      choose |= DropZone();
      if (valid || flow_.IsChecking()) DrawImageCard();
      DrawShortage();
    }

    const std::string_view extract = texts_[Text::kExtractAndInstall];
    const ItemState item = GlyphButton("##extract", ButtonPos(8), kExtractButton, extract, valid);
    // MakeDefaultItem acts on the item drawn last, so it has to follow the extract button
    // directly. Without a valid image it is skipped, which leaves the default to the buttons
    // above.
    if ((valid && MakeDefaultItem()) || item.pressed) {
      flow_.StartExtraction(GameDataInstallFolder(context_.game_folder), FreeBytes());
    }
    if (BackButton("##back", Beside(kExtractButton, extract, 14), kLowSideButton,
                   Text::kInstallBack)) {
      flow_.GoTo(InstallStep::kWelcome);
    }
    // The test covers X too, whose press is read even while a check has the browse button
    // disabled.
    return choose && !flow_.IsChecking() ? Action::kBrowse : Action::kNone;
  }

  void DrawRejection(const IsoCheck& check) {
    const Rejection rejection = DescribeRejection(texts_, check);
    const float x = column_.x + Scaled(InstallColumn::kIconIndent);
    const float width = column_.right() - x;
    // A reference, so that the heights added here and the Skip calls move the same cursor; with a
    // copy the blocks would overlap.
    float& y = column_.y;

    column_.Divider();
    column_.Skip(16);
    DrawIcon(IconId::kAlert, {column_.x, y}, 24, color::kRed, 1.9f);
    y += DrawWrappedText({Font::kSemiBold, 18}, {x, y}, width, 1.3f, color::kText,
                         rejection.heading);
    column_.Skip(4);
    y += DrawWrappedText(InstallColumn::kValueStyle, {x, y}, width, 1.45f, color::kTextTertiary,
                         rejection.detail);
    column_.Skip(12);
    DrawFact(x, texts_[Text::kIsoFileLabel], FileNameOf(check));
    column_.Skip(4);
    DrawFact(x, texts_[Text::kGameDetected], rejection.detected);
    column_.Skip(16);
    column_.Divider();
    column_.Skip(20);
  }

  void DrawFact(float x, std::string_view label, std::string_view value) {
    constexpr TextStyle kValueStyle = {Font::kSemiBold, 14};
    const float value_x = x + Scaled(110);
    DrawText(InstallColumn::kNoteStyle, {x, column_.y}, color::kTextMuted, label);
    DrawText(kValueStyle, {value_x, column_.y}, color::kText,
             ElideText(kValueStyle, value, column_.right() - value_x));
    column_.y += TextLineHeight(InstallColumn::kNoteStyle);
  }

  bool ChooseAnotherButton() {
    const std::string_view label = texts_[Text::kChooseAnotherFile];
    const ImVec2 pos = {column_.x + Scaled(kButtonInset), column_.y};
    const bool pressed = GlyphButton("##other", pos, kChooseButton, label).pressed;
    // Called on its own and not to the right of `||`, where a click would skip it. It must also
    // run before another item is drawn.
    const bool entered = MakeDefaultItem();
    const float hint_x = pos.x + GlyphButtonWidth(kChooseButton, label) + Scaled(16);
    DrawText(InstallColumn::kNoteStyle, {hint_x, pos.y}, color::kTextMuted,
             texts_[Text::kOrDragOntoWindow], Scaled(kChooseButton.height));
    return pressed || entered;
  }

  // True when its button was pressed.
  bool DropZone() {
    constexpr float kIconSize = 32;
    constexpr TextStyle kHintStyle = InstallColumn::kLabelStyle;
    const bool has_card = flow_.IsChecking() || flow_.HasValidImage();
    const ImRect zone = {column_.x, column_.y, column_.right(),
                         column_.y + Scaled(has_card ? 170 : 230)};
    DrawDashedRect(zone, color::kOutline, 16, 6, 4);
    column_.y = zone.Max.y + Scaled(18);

    GlyphButtonStyle style = kChooseButton;
    if (flow_.HasValidImage()) {
      style.kind = ButtonKind::kSecondary;
      style.glyph = GlyphAction::kX;
    }
    const std::string_view hint = texts_[Text::kDragIsoHere];
    const std::string_view label = texts_[Text::kBrowseForFile];
    const float hint_top = Scaled(kIconSize + 12);
    const float button_top = hint_top + TextLineHeight(kHintStyle) + Scaled(16);
    const float block_height = button_top + Scaled(style.height);
    // Places one part of the stack of icon, hint and button. `top` counts from the top of the
    // stack, and taking off half the stack's height centres the whole: in a stack of 140 pixels
    // the icon, at 0, starts 70 above the zone's centre.
    const auto centered = [&](float width, float top) {
      return zone.GetCenter() + ImVec2(-width / 2, top - block_height / 2);
    };

    DrawIcon(IconId::kUpload, centered(Scaled(kIconSize), 0), kIconSize, color::kTextTertiary,
             1.75f);
    DrawText(kHintStyle, centered(TextWidth(kHintStyle, hint), hint_top), color::kText, hint);
    const ItemState item =
        GlyphButton("##browse", centered(GlyphButtonWidth(style, label), button_top), style, label,
                    !flow_.IsChecking());
    // Only the default while the zone stands alone: during a check the button is disabled, and
    // with a valid image the extract button is the default.
    return (!has_card && MakeDefaultItem()) || item.pressed;
  }

  void DrawImageCard() {
    constexpr TextStyle kNameStyle = {Font::kSemiBold, 16};
    constexpr TextStyle kDetailStyle = InstallColumn::kNoteStyle;
    const float x = column_.x + Scaled(36);
    const float width = column_.right() - x;
    const float top = column_.y;
    const bool checking = flow_.IsChecking();

    column_.Divider();
    column_.Skip(14);
    // During a check the name comes from the choice, as its result is still to come. Otherwise the
    // result must exist; ImageStep sees to that by drawing the card only when checking or valid.
    const std::string name = checking ? flow_.iso_choice_text() : FileNameOf(*flow_.iso_check());
    DrawText(kNameStyle, {x, column_.y}, color::kText, ElideText(kNameStyle, name, width));
    column_.y += TextLineHeight(kNameStyle) + Scaled(2);
    const std::string detail = checking ? texts_[Text::kCheckingIso] : ValidImageText();
    DrawText(kDetailStyle, {x, column_.y}, checking ? color::kTextTertiary : color::kTextMuted,
             ElideText(kDetailStyle, detail, width));
    column_.y += TextLineHeight(kDetailStyle) + Scaled(14);
    column_.Divider();

    const ImVec2 mark = {column_.x + Scaled(11), (top + column_.y) / 2};
    if (checking) {
      DrawCheckingSpinner(mark);
    } else {
      DrawCenteredIcon(IconId::kCheck, mark, 22, color::kGreen, 2.2f);
    }
  }

  std::string ValidImageText() const {
    return fmt::format("{} · {} · {} GB", texts_[Text::kValidIso],
                       texts_.Format(Text::kIsoSummaryFormat, kGameName, kRegion),
                       GiB(flow_.iso_check()->image_size));
  }

  void DrawShortage() const {
    if (const auto& shortage = flow_.shortage()) {
      column_.Note(
          column_.y + Scaled(12),
          texts_.Format(Text::kNotEnoughSpaceFormat, GiB(shortage->needed), GiB(shortage->free)),
          color::kRed);
    }
  }

  Action InstallationStep() {
    const IsoExtractionStatus status = flow_.ExtractionStatus();
    DrawInstallationHeading(status);
    column_.Skip(30);
    DrawProgress(status);
    column_.Divider();
    column_.DrawInstallRow(IconId::kFolder, texts_[Text::kCurrentFile],
                           status.current_file.empty() ? kNothingYet : status.current_file);
    column_.DrawInstallRow(IconId::kCheck, {}, texts_.Format(Text::kVerifiedIsoFormat, kGameName));

    if (status.state == State::kDone) {
      if (MainButton("##continue", texts_[Text::kContinue])) flow_.GoTo(InstallStep::kReady);
    } else if (status.state == State::kFailed) {
      const bool back = BackButton("##back", ButtonPos(8), kSideButton, Text::kInstallBack);
      // After a failure this is the only button, so it is the default. The cancel button is not
      // made one, so Enter without a focus ring does not stop a running extraction.
      if (MakeDefaultItem() || back) flow_.GoTo(InstallStep::kIsoFile);
    } else if (BackButton("##cancel", ButtonPos(8), kCancelButton, Text::kCancelInstallation)) {
      flow_.CancelExtraction();
    }
    return Action::kNone;
  }

  void DrawInstallationHeading(const IsoExtractionStatus& status) {
    if (status.state == State::kDone) {
      column_.DrawInstallHeading(texts_[Text::kExtractionCompleteTitle],
                                 texts_[Text::kExtractionCompleteBody]);
    } else if (status.state == State::kFailed) {
      column_.DrawInstallHeading(
          texts_[Text::kExtractionFailedTitle],
          texts_.Format(Text::kFileErrorFormat, status.error_subject, status.error_message),
          color::kRed);
    } else {
      column_.DrawInstallHeading(texts_[GameText::kExtractingTitle],
                                 texts_[GameText::kExtractingBody]);
    }
  }

  void DrawProgress(const IsoExtractionStatus& status) {
    constexpr TextStyle kPercentStyle = {Font::kTitleSemiBold, 72};
    constexpr TextStyle kTimeStyle = InstallColumn::kValueStyle;
    constexpr float kBarHeight = 8;
    const bool done = status.state == State::kDone;
    const bool failed = status.state == State::kFailed;
    // A total of 0 is taken as 1, so nothing is divided by zero. With 2 of 3 bytes written the
    // figure is 66 %, as the cast drops the decimals; with all 3 written but the state not yet
    // done, the bar is full and the figure stays at 99 %.
    const float fraction =
        done ? 1
             : static_cast<float>(status.bytes_done) / std::max<uint64_t>(status.bytes_total, 1);
    // The last file still has to reach the disk after its last byte was written.
    const int percent = done ? 100 : std::min(static_cast<int>(100 * fraction), 99);

    const float line_height = Scaled(kPercentStyle.size);
    DrawText(kPercentStyle, {column_.x, column_.y}, failed ? color::kRed : color::kText,
             fmt::format("{} %", percent), line_height);
    // The big figure is centred in a line as high as its font size, so its baseline is that offset
    // plus its ascent below the cursor. Taking the time's own ascent from it puts both texts on
    // one baseline.
    const float baseline =
        column_.y + (line_height - TextLineHeight(kPercentStyle)) / 2 + Ascent(kPercentStyle);
    const std::string time = done ? texts_[Text::kFinished] : TimeLeftText(status);
    DrawText(kTimeStyle,
             {column_.right() - TextWidth(kTimeStyle, time), baseline - Ascent(kTimeStyle)},
             color::kTextTertiary, time);
    column_.Skip(kPercentStyle.size + 12);

    DrawProgressBar({column_.x, column_.y, column_.right(), column_.y + Scaled(kBarHeight)},
                    fraction, color::kRaised, failed ? color::kRed : color::kAccent);
    column_.Skip(kBarHeight + 18);
  }

  std::string TimeLeftText(const IsoExtractionStatus& status) const {
    const auto seconds = flow_.speed().SecondsLeft(status.bytes_done, status.bytes_total);
    // Without an estimate a dash stands in for the time. Minutes are not split into hours: 125
    // seconds give 02:05 and 3700 give 61:40.
    if (!seconds) return texts_.Format(Text::kTimeLeftFormat, kNothingYet);
    return texts_.Format(Text::kTimeLeftFormat,
                         fmt::format("{:02}:{:02}", *seconds / 60, *seconds % 60));
  }

  Action ReadyStep() {
    constexpr float kBadgeRadius = 28;
    // One radius in from the left and the top, so the circle touches the column's edge; the skip
    // below is its diameter of 56 plus a gap of 20.
    const ImVec2 badge = ImVec2(column_.x, column_.y) + Scaled(kBadgeRadius, kBadgeRadius);
    FillCircle(badge, kBadgeRadius, WithAlpha(color::kGreen, 0.16f), 48);
    DrawCenteredIcon(IconId::kCheck, badge, 30, color::kGreen, 2.4f);
    column_.Skip(2 * kBadgeRadius + 20);
    column_.DrawInstallHeading(texts_[GameText::kAllSetTitle], texts_[GameText::kAllSetBody]);
    column_.Skip(22);
    column_.Divider();
    column_.DrawInstallRow(IconId::kInfo, {}, texts_[Text::kIsoCanBeDeleted]);

    const std::string_view play_label = texts_[Text::kTabPlay];
    const bool play = MainButton("##play", play_label);
    const ItemState review = GlyphButton("##review", Beside(kMainButton, play_label), kReviewButton,
                                         texts_[Text::kReviewSettings]);
    if (review.pressed || Shortcut(GlyphAction::kX)) return Action::kReviewSettings;
    return play ? Action::kPlay : Action::kNone;
  }

  // The first place in the row of buttons, and the one after a button there.
  ImVec2 ButtonPos(float drop) const {
    return ImVec2(column_.x, column_.buttons_top) + Scaled(kButtonInset, drop);
  }
  ImVec2 Beside(const GlyphButtonStyle& style, std::string_view label, float drop = 8) const {
    // Works out the earlier button's width again, so the style and label must be those it was
    // drawn with, or the gap is wrong.
    return ButtonPos(drop) + ImVec2(GlyphButtonWidth(style, label) + Scaled(kButtonGap), 0);
  }

  bool MainButton(const char* id, std::string_view label) {
    const bool pressed = GlyphButton(id, ButtonPos(0), kMainButton, label).pressed;
    return MakeDefaultItem() || pressed;
  }

  // A button that Back presses too.
  bool BackButton(const char* id, ImVec2 pos, const ButtonStyle& style, Text label) const {
    // The button comes first, so that it is also drawn in the frame in which Back is pressed.
    return Button(id, pos, style, texts_[label]) || Shortcut(GlyphAction::kBack);
  }

  // For the item that was drawn last. True when Enter presses it while the focus ring is hidden.
  [[nodiscard]] bool MakeDefaultItem() {
    // ImGui heeds this only while it picks the first focus of a window. At other times, such as
    // after a change of step, the focus has to be moved by the explicit request.
    ImGui::SetItemDefaultFocus();
    if (flow_.TakeFocusRequest()) RequestFocus(ImGui::GetItemID(), context_.show_focus_ring);
    return EnterPressedWithoutRing();
  }

  // A failed query counts as no free space: the welcome row turns red, and StartExtraction is
  // given 0.
  uint64_t FreeBytes() const { return platform::FreeDiskSpace(context_.game_folder).value_or(0); }
  std::string GiB(uint64_t bytes) const { return FormatGiB(texts_, bytes); }

  InstallFlow& flow_;
  const InstallPageContext& context_;
  const Texts& texts_;
  InstallColumn column_;
};

}  // namespace

InstallPageAction DrawInstallPage(const ImRect& page, InstallFlow& flow,
                                  const InstallPageContext& context) {
  return InstallPageView(page, flow, context).Draw();
}

Rejection DescribeRejection(const Texts& texts, const IsoCheck& check) {
  const auto wrong_game = [&](std::string detected) {
    return Rejection{texts[Text::kWrongGameTitle],
                     texts.Format(Text::kWrongGameBodyFormat, kGameName), std::move(detected)};
  };
  switch (check.status) {
    case IsoCheck::Status::kNoVolume:
      return wrong_game(texts[Text::kNotAnXboxDisc]);
    case IsoCheck::Status::kNoExecutable:
      return wrong_game(texts[Text::kNoDefaultXex]);
    case IsoCheck::Status::kOtherTitle:
      // Padded to eight hex digits: 0x1A2B reads 00001A2B.
      return wrong_game(fmt::format("Title ID {:08X}", check.title_id));
    case IsoCheck::Status::kOtherBuild:
      return {texts[Text::kWrongVersionTitle],
              texts.Format(Text::kWrongVersionBodyFormat, kGameName, kRegion),
              fmt::format("{} (CRC {:08X})", kGameName, check.crc32)};
    // Takes every status without a case above, so a newly added one is described as an unreadable
    // image until it gets its own.
    default:
      return {texts[Text::kUnreadableIsoTitle], texts[Text::kUnreadableIsoBody],
              texts[Text::kNotAnXboxDisc]};
  }
}

std::string FormatGiB(const Texts& texts, uint64_t bytes) {
  std::string text = fmt::format("{:.1f}", bytes / static_cast<double>(1 << 30));
  // The format adds no thousands separators, so the one point in the text is the decimal sign.
  // Only the first byte of the translated sign is used, so that text must not be empty.
  // 3'221'225'472 bytes give 3.0, without a unit, which the caller's text has to supply.
  std::ranges::replace(text, '.', texts[Text::kDecimalSign][0]);
  return text;
}

}  // namespace launcher
