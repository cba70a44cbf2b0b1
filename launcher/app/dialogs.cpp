/*
 * Draws the launcher's modal dialogs: an information panel and a text sheet at the side, and a
 * question in the middle. The Show methods only store a dialog; Draw, called in every frame, shows
 * what is stored until an answer or a dismissal clears it. A dialog ends by clearing its stored
 * value and closing its Modal in the same frame. The callbacks, such as a question's action or a
 * sheet's `on_save`, run from inside Draw.
 */
#include "launcher/app/dialogs.h"

#include <utility>

#include "launcher/app/footer.h"
#include "launcher/app/window_layout.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

constexpr float kPadding = 28;
constexpr float kRounding = 18;
constexpr float kButtonGap = 12;
constexpr float kSidePanelWidth = 400;
constexpr float kReleaseNotesWidth = 600;
constexpr float kConfirmWidth = 520;
constexpr float kDestroyingConfirmWidth = 600;

constexpr TextStyle kKickerText{Font::kSemiBold, 14};
constexpr TextStyle kTitleText{Font::kTitleMedium, 28, 0.015f};
constexpr TextStyle kBodyText{Font::kRegular, 16};
constexpr TextStyle kSmallText{Font::kRegular, 15};
constexpr float kTitleSpacing = 1.15f;
constexpr float kBodySpacing = 1.5f;

// Anchored to the bottom right: 56 units in from the right and 12 up from the bottom, with its top
// 84 below the area's. At a scale of 1, a width of 400 in an area of 1280 by 720 from the origin
// gives x 824 to 1224 and y 84 to 708.
ImRect DrawSidePanel(const ImRect& area, float width) {
  const ImVec2 bottom_right = area.Max - Scaled(56, 12);
  const ImRect panel({bottom_right.x - Scaled(width), area.Min.y + Scaled(84)}, bottom_right);
  DrawPanel(panel, color::kPanel, kRounding);
  return panel;
}

// Returns where the content below it starts.
ImVec2 DrawHeading(ImVec2 pos, float title_width, std::string_view kicker, std::string_view title) {
  DrawText(kKickerText, pos, color::kTextTertiary, kicker);
  pos.y += TextLineHeight(kKickerText) + Scaled(6);
  // DrawWrappedText returns the height it used, so a title that wraps onto a second line pushes
  // the content down.
  pos.y += DrawWrappedText(kTitleText, pos, title_width, kTitleSpacing, color::kText, title);
  return pos + Scaled(0, 14);
}

// Returns its height with the space after it, or 0 for no text.
float DrawParagraph(ImVec2 pos, float width, std::string_view text, float space_after) {
  if (text.empty()) return 0;
  return DrawWrappedText(kBodyText, pos, width, kBodySpacing, color::kTextSecondary, text) +
         Scaled(space_after);
}

void DrawInfoBody(const InfoDialog& info, const ImRect& rect) {
  constexpr float kBulletIndent = 20;
  const float width = rect.GetWidth();
  BeginScrollArea("##info_body", {rect.Min, rect.Max + Scaled(10, 0)});
  // The cursor's screen position already includes the scrolling, so everything placed from it
  // moves with the scroll area.
  const ImVec2 start = ImGui::GetCursorScreenPos();
  ImVec2 pos = start;
  if (info.release_notes) pos.y += info.release_notes(pos, width);
  pos.y += DrawParagraph(pos, width, info.body, 18);
  for (const std::string& bullet : info.bullets) {
    FillCircle(pos + Scaled(5, 12), 3, color::kTextMuted, 12);
    pos.y +=
        DrawWrappedText(kSmallText, pos + Scaled(kBulletIndent, 0), width - Scaled(kBulletIndent),
                        kBodySpacing, color::kTextTertiary, bullet);
    pos.y += Scaled(14);
  }
  // Text drawn at explicit positions does not count as content for ImGui. One Dummy from the start
  // over the whole height gives the scroll area its range.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({width, pos.y - start.y});
  EndScrollArea();
}

struct Answer {
  bool accepted = false;
  bool cancelled = false;
};

// They take no focus, which stays in the field.
Answer DrawTextSheetButtons(const Texts& texts, ImVec2 top_right) {
  constexpr GlyphButtonStyle kSave{.height = 44, .padding = 18};
  constexpr ButtonStyle kCancel{.height = 44, .padding = 20};
  const char* save = texts[Text::kSave];
  const char* cancel = texts[Text::kCancel];
  // Laid out from the right edge, as the widths depend on the labels of the current language.
  const ImVec2 save_pos = top_right - ImVec2(GlyphButtonWidth(kSave, save), 0);
  const ImVec2 cancel_pos = save_pos - ImVec2(Scaled(kButtonGap) + ButtonWidth(kCancel, cancel), 0);

  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const Answer answer{GlyphButton("##text_sheet_save", save_pos, kSave, save).pressed,
                      Button("##text_sheet_cancel", cancel_pos, kCancel, cancel)};
  ImGui::PopItemFlag();
  return answer;
}

constexpr GlyphButtonStyle kConfirmAction{};
// A destroying action shows no glyph, just as DrawConfirmDialog leaves its confirm hint out of the
// footer.
constexpr GlyphButtonStyle kDestroyingAction{.kind = ButtonKind::kDanger, .glyph = std::nullopt};
constexpr GlyphButtonStyle kConfirmCancel{.kind = ButtonKind::kSecondary,
                                          .glyph = GlyphAction::kBack};

Answer DrawConfirmButtons(const ConfirmDialog& confirm, std::string_view cancel, ImVec2 top_right) {
  const GlyphButtonStyle& style = confirm.destroys ? kDestroyingAction : kConfirmAction;
  const ImVec2 action_pos = top_right - ImVec2(GlyphButtonWidth(style, confirm.action_label), 0);
  const ImVec2 cancel_pos =
      action_pos - ImVec2(Scaled(kButtonGap) + GlyphButtonWidth(kConfirmCancel, cancel), 0);
  Answer answer;
  answer.cancelled = GlyphButton("##confirm_cancel", cancel_pos, kConfirmCancel, cancel).pressed;
  answer.accepted =
      GlyphButton("##confirm_action", action_pos, style, confirm.action_label).pressed;
  return answer;
}

// The panel with its texts, and room for the buttons at its bottom.
ImRect DrawConfirmPanel(const ConfirmDialog& confirm, const ImRect& area) {
  const float panel_width = confirm.destroys ? kDestroyingConfirmWidth : kConfirmWidth;
  // The text's width is the panel's less the padding on both sides: 520 - 56 = 464 units, or 600 -
  // 56 = 544 for a destroying question. The heights below must be measured with the same width,
  // styles and spacings as the texts are drawn with, or the text would run into the buttons.
  const float width = Scaled(panel_width - 2 * kPadding);
  const float text_top = WrappedTextHeight(kTitleText, width, kTitleSpacing, confirm.title) +
                         (confirm.text.empty() ? 0 : Scaled(12));
  const float height = text_top + WrappedTextHeight(kSmallText, width, kBodySpacing, confirm.text);
  // Three paddings: above the title, between the text and the buttons, and below the buttons.
  const ImVec2 size(Scaled(panel_width), height + Scaled(3 * kPadding + kConfirmAction.height));
  const ImVec2 corner = Snap(area.GetCenter() - size / 2);
  const ImRect panel(corner, corner + size);

  DrawPanel(panel, color::kSurface, kRounding);
  const ImVec2 pos = corner + Scaled(kPadding, kPadding);
  DrawWrappedText(kTitleText, pos, width, kTitleSpacing, color::kText, confirm.title);
  DrawWrappedText(kSmallText, pos + ImVec2(0, text_top), width, kBodySpacing, color::kTextTertiary,
                  confirm.text);
  return panel;
}

}  // namespace

// Replaces an information dialog that is still shown, unlike ShowConfirm, which keeps the earlier
// one.
void Dialogs::ShowInfo(InfoDialog dialog) {
  info_ = std::move(dialog);
}

void Dialogs::ShowTextSheet(TextSheet sheet) {
  text_sheet_ = std::move(sheet);
  // An error left from an earlier sheet must not appear under the new field.
  text_sheet_error_.clear();
  refocus_text_field_ = true;
}

void Dialogs::ShowConfirm(ConfirmDialog dialog) {
  // A question stays until it is answered or dismissed; another one asked meanwhile is dropped
  // together with its action.
  if (!confirm_) confirm_ = std::move(dialog);
}

void Dialogs::Draw(const Texts& texts, Footer& footer, bool show_focus_ring) {
  if (info_) DrawInfoDialog(texts, footer, show_focus_ring);
  if (text_sheet_) DrawTextSheet(texts, footer);
  if (confirm_) DrawConfirmDialog(texts, footer);
}

void Dialogs::DrawInfoDialog(const Texts& texts, Footer& footer, bool show_focus_ring) {
  constexpr ButtonStyle kClose{
      .text = {Font::kSemiBold, 14}, .height = 34, .padding = 16, .rounding = 10};
  Modal modal("##info");
  if (!modal) return;
  const char* close = texts[Text::kClose];
  footer.SetDialogHints({{GlyphAction::kBack, close}});

  const ImRect panel =
      DrawSidePanel(modal.area(), info_->release_notes ? kReleaseNotesWidth : kSidePanelWidth);
  // Only in the first frame; asked for in every frame, the focus could never leave the Close
  // button.
  if (modal.first_frame()) RequestFocus(ImGui::GetID("##info_close"), show_focus_ring);
  const ImVec2 close_pos = panel.GetTR() + Scaled(-23, 23) - ImVec2(ButtonWidth(kClose, close), 0);
  const bool close_pressed = Button("##info_close", close_pos, kClose, close);

  const ImRect content = Grown(panel, -kPadding);
  const ImVec2 body =
      DrawHeading(content.Min, content.GetWidth() - Scaled(70), info_->kicker, info_->title);
  DrawInfoBody(*info_, {body, {content.Max.x, panel.Max.y - Scaled(24)}});

  // A link in the release notes asks its question on top of them.
  if (confirm_) return DrawConfirmDialog(texts, footer);
  // The Y button is ignored in the first frame, so that the press that opened the dialog cannot
  // close it at once.
  if (close_pressed || modal.Dismissed(panel) ||
      (!modal.first_frame() && ActionPressed(GlyphAction::kY))) {
    modal.Close();
    info_.reset();
  }
}

void Dialogs::DrawTextSheet(const Texts& texts, Footer& footer) {
  Modal modal("##text_sheet");
  if (!modal) return;
  footer.SetDialogHints(
      {{GlyphAction::kConfirm, texts[Text::kSave]}, {GlyphAction::kBack, texts[Text::kCancel]}});

  TextSheet& sheet = *text_sheet_;
  const ImRect panel = DrawSidePanel(modal.area(), kSidePanelWidth);
  const ImRect content = Grown(panel, -kPadding);
  const float width = content.GetWidth();
  ImVec2 pos = DrawHeading(content.Min, width, sheet.kicker, sheet.title);
  pos.y += DrawParagraph(pos, width, sheet.body, 20);

  // SetKeyboardFocusHere acts on the next item, so nothing may be submitted between it and the
  // field. The flag is used up here; otherwise the field would take the focus back in every frame.
  if (std::exchange(refocus_text_field_, false)) ImGui::SetKeyboardFocusHere();
  const ImRect field(pos, pos + ImVec2(width, Scaled(48)));
  // An edit removes the error, which was about the old value.
  if (TextField("##text_sheet_field", field, &sheet.value, sheet.max_length, sheet.placeholder)) {
    text_sheet_error_.clear();
  }
  pos.y = field.Max.y;
  if (!text_sheet_error_.empty()) {
    pos.y += Scaled(10);
    pos.y += DrawWrappedText({Font::kMedium, 14}, pos, width, 1.4f, color::kRed, text_sheet_error_);
    pos.y += Scaled(6);
  }

  const Answer answer = DrawTextSheetButtons(texts, {content.Max.x, pos.y + Scaled(14)});
  const bool entered = EnterPressed() || ActionPressed(GlyphAction::kConfirm);
  // Cancelling wins over saving when both come in one frame. Enter and the confirm button do not
  // count in the first frame, as the press may be the one that opened the sheet. Both branches can
  // reset `text_sheet_`, so `sheet` must not be used after them.
  if (answer.cancelled || modal.Dismissed(panel)) {
    text_sheet_.reset();
  } else if (answer.accepted || (entered && !modal.first_frame())) {
    SaveTextSheet();
  }
  // A value that `on_save` refused leaves the sheet stored, and the modal stays open with the
  // error.
  if (!text_sheet_) modal.Close();
}

// The text that `on_save` returns is the error to show; an empty one means that the value was
// taken and the sheet goes. Without `on_save`, any value is taken. After a refusal the field gets
// the focus again, so that the player can correct the value.
void Dialogs::SaveTextSheet() {
  text_sheet_error_ = text_sheet_->on_save ? text_sheet_->on_save(text_sheet_->value) : "";
  refocus_text_field_ = true;
  if (text_sheet_error_.empty()) text_sheet_.reset();
}

void Dialogs::DrawConfirmDialog(const Texts& texts, Footer& footer) {
  Modal modal("##confirm");
  if (!modal) return;
  const char* cancel = texts[Text::kCancel];
  std::vector<FooterHint> hints;
  if (!confirm_->destroys) hints.push_back({GlyphAction::kConfirm, confirm_->action_label});
  hints.push_back({GlyphAction::kBack, cancel});
  footer.SetDialogHints(std::move(hints));

  const ImRect panel = DrawConfirmPanel(*confirm_, modal.area());
  // With the ring, so that a careless second press cancels.
  if (modal.first_frame()) RequestFocus(ImGui::GetID("##confirm_cancel"), true);
  // The buttons' top lies one padding and one button height above the panel's bottom, in the room
  // that DrawConfirmPanel left.
  const Answer answer = DrawConfirmButtons(
      *confirm_, cancel, panel.Max - Scaled(kPadding, kPadding + kConfirmAction.height));
  if (!answer.accepted && !answer.cancelled && !modal.Dismissed(panel)) return;

  // The question is cleared and its modal closed before the action runs. An action that asks
  // another question needs this, since ShowConfirm ignores a new one while `confirm_` is set. The
  // action is copied out first because the dialog that held it is gone by then.
  const std::function<void()> action = std::exchange(confirm_, std::nullopt)->action;
  modal.Close();
  // Cancelling or dismissing ends the question without running anything, and a question may have
  // no action at all.
  if (answer.accepted && action) action();
}

}  // namespace launcher
