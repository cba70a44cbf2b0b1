/*
 * Draws the modal card that Profiles::picker_mode asks for: a form for the first profile, or the
 * choice between two sets of saves. DrawOverlay picks the card for the frame, and the card's
 * buttons call Profiles::Create or MigrateSaves, which change the mode. That change is what closes
 * the modal. Both cards measure their text first, because the panel must be drawn before what lies
 * on it.
 */
#include "launcher/pages/profiles/profile_picker.h"

#include "common/identity.h"
#include "platform/user_name.h"

namespace launcher {
namespace {

constexpr GlyphButtonStyle kCreateButton{.text = {Font::kTitleSemiBold, 22, 0.02f},
                                         .height = 52,
                                         .padding = 24,
                                         .rounding = 14,
                                         .glyph_size = 26,
                                         .glyph_gap = 12};
// Both choices share the height of 46, since DrawSavesChoice measures the card and places the two
// buttons with this one's height.
constexpr ButtonStyle kKeepProfile{ButtonKind::kPrimary, {Font::kBold, 15}, 46, 18, 8};
constexpr ButtonStyle kKeepInstallation{ButtonKind::kSecondary, {Font::kSemiBold, 14}, 46, 18, 8};

// Returns the room inside the padding.
ImRect DrawCard(ImVec2 inner_size, float padding) {
  // Centers in the space above the footer, so that the card leaves the footer's hints free. The
  // panel is larger than the returned room by the padding on all sides.
  const ImVec2 center = ImRect(WindowRect().Min, FooterRect().GetTR()).GetCenter();
  const ImRect inner = Snap(ImRect(center - inner_size / 2, center + inner_size / 2));
  DrawPanel(Grown(inner, padding), color::kSurface, 18);
  return inner;
}

}  // namespace

// Needs the picker mode to be decided already. A first-profile card that comes up later in the run
// starts with form_ as it then stands.
void ProfilePicker::OnPagesOpened() {
  if (profiles_.picker_mode() != Profiles::PickerMode::kFirstProfile) return;
  form_.name = profile_store::Utf8Prefix(profile_store::TrimSpaces(platform::UserDisplayName()),
                                         profile_store::kMaxNameLength);
}

void ProfilePicker::DrawOverlay() {
  // Kept from before the drawing, since a button can change the mode: creating the first profile
  // may lead straight to the question about saves. The cards share one modal id and set their
  // focus on its first frame, so the old modal is closed on such a change.
  const Profiles::PickerMode mode = profiles_.picker_mode();
  if (mode == Profiles::PickerMode::kNone) return;
  Modal modal("##profiles");
  if (!modal) return;
  mode == Profiles::PickerMode::kFirstProfile ? DrawCreateProfile(modal) : DrawSavesChoice(modal);
  if (profiles_.picker_mode() != mode) modal.Close();
}

void ProfilePicker::DrawCreateProfile(const Modal& modal) {
  constexpr Pen kTitle{{Font::kTitleMedium, 30, 0.015f}};
  constexpr float kWidth = 536;
  constexpr float kPreviewSize = 72;
  constexpr float kIntroIndent = 92;
  // The fixed heights from the heading down: a gap of 28, the name field, the avatar row, the
  // colors and the button, 342 in all. The three labels are added at run time by their font
  // height. Any change to the steps below must be made here too.
  constexpr float kRowsHeight = 28 + (8 + 48 + 26) + (12 + 64 + 26) + (12 + 36 + 30) + 52;
  const Texts& texts = app_.texts;
  app_.footer.SetDialogHints({{GlyphAction::kConfirm, texts[Text::kCreateProfileButton]},
                              {GlyphPair::kLeftRight, texts[Text::kHintChoose]}});

  const char* intro = texts[Text::kProfileIntro];
  const float intro_width = Scaled(kWidth - kIntroIndent);
  const float words = kTitle.Height() + Scaled(4) +
                      WrappedTextHeight(pen::kBody.style, intro_width, kBodyLineSpacing, intro);
  // The taller of the preview and the words sets the height, and the other is centered in it:
  // words of 100 put the preview of 72 down by 14.
  const float heading = std::max(words, Scaled(kPreviewSize));
  const float label = pen::kFieldLabel.Height();
  const float error = form_.error.empty() ? 0 : Scaled(12) + pen::kError.Height();
  const ImRect inner =
      DrawCard({Scaled(kWidth), heading + 3 * label + Scaled(kRowsHeight) + error}, 32);

  ImVec2 at = inner.Min;
  DrawAvatar(at + ImVec2(0, (heading - Scaled(kPreviewSize)) / 2), kPreviewSize, form_.avatar,
             form_.photo_texture, form_.color);
  const ImVec2 title = at + ImVec2(Scaled(kIntroIndent), (heading - words) / 2);
  kTitle.Draw(title, texts[Text::kCreateYourProfile]);
  DrawWrappedText(pen::kBody.style, title + ImVec2(0, kTitle.Height() + Scaled(4)), intro_width,
                  kBodyLineSpacing, pen::kBody.color, intro);
  at.y += heading + Scaled(28);

  // Focuses the next widget, so it must stay right before the name field. Repeating it on later
  // frames would pull the focus back from the other controls.
  if (modal.first_frame()) ImGui::SetKeyboardFocusHere();
  // The field returns the y at which it ends, from which the next row is placed.
  at.y = Scaled(26) + DrawCountedField("##profile_name", at, inner.GetWidth(),
                                       texts[Text::kProfileName], texts[Text::kProfileNamePrompt],
                                       form_.name, profile_store::kMaxNameLength);
  pen::kFieldLabel.Draw(at, texts[Text::kChooseAvatar]);
  at.y += label + Scaled(12);
  form_.DrawAvatarRow(app_, at, 64, 20, form_.photo_texture);
  at.y += Scaled(64 + 26);
  pen::kFieldLabel.Draw(at, texts[Text::kProfileColor]);
  at.y += label + Scaled(12);
  form_.color = ColorPicker("##colors", at, form_.color).value_or(form_.color);
  // The colors take 36 and the error starts 16 below them. The card grows by 12 plus the error's
  // height, which leaves 26 between the error and the button.
  pen::kError.DrawUpTo(at + Scaled(0, 36 + 16), inner.Max.x, form_.error);
  DrawCreateButton(inner);
}

void ProfilePicker::DrawCreateButton(const ImRect& inner) {
  const char* label = app_.texts[Text::kCreateProfileButton];
  const ImVec2 at =
      inner.Max - ImVec2(GlyphButtonWidth(kCreateButton, label), Scaled(kCreateButton.height));
  const ImVec2 hint_end = at + Scaled(-14, kCreateButton.height / 2);
  const char* hint = app_.texts[Text::kNameRequired];
  // The hint is dropped if a long translation would reach past the card's left padding.
  if (!form_.HasName() && hint_end.x - pen::kDetail.Width(hint) > inner.Min.x) {
    pen::kDetail.DrawMiddle(hint_end, hint, kAlignRight);
  }
  // With no ring and no typing, nothing else on the card would take Enter.
  const ImGuiIO& io = ImGui::GetIO();
  const bool entered = !io.NavVisible && !io.WantTextInput && EnterPressed();
  const bool pressed =
      GlyphButton("##create_profile", at, kCreateButton, label, form_.HasName()).pressed;
  // Enter does not go through the button, so the name is checked again here. If Create fails,
  // form_ must survive: it holds the error and the id of a half-created profile, with which the
  // next press finishes that profile instead of adding a second.
  if ((pressed || (entered && form_.HasName())) && profiles_.Create(form_)) {
    form_ = {};
    app_.focus.FocusFirstItemNextFrame();
  }
}

void ProfilePicker::DrawSavesChoice(const Modal& modal) {
  constexpr TextStyle kTitle{Font::kTitleMedium, 28, 0.015f};
  constexpr float kTitleSpacing = 1.15f;
  const Texts& texts = app_.texts;
  app_.footer.SetDialogHints({{GlyphAction::kConfirm, texts[Text::kHintSelect]}});
  const std::string title = texts.Format(Text::kSavesConflictTitleFormat, common::kGameName);
  const char* body = texts[Text::kSavesConflictBody];
  const float width = Scaled(504);
  // The body starts 12 below the wrapped title. The card then adds a gap of 28 and the button's 46
  // under the words.
  const float body_top = WrappedTextHeight(kTitle, width, kTitleSpacing, title) + Scaled(12);
  const float words = body_top + WrappedTextHeight(pen::kBody.style, width, kBodyLineSpacing, body);
  const ImRect inner = DrawCard({width, words + Scaled(28 + kKeepProfile.height)}, 28);
  DrawWrappedText(kTitle, inner.Min, width, kTitleSpacing, color::kText, title);
  DrawWrappedText(pen::kBody.style, inner.Min + ImVec2(0, body_top), width, kBodyLineSpacing,
                  pen::kBody.color, body);

  // Only on the first frame, so that the player can move to the other button afterwards.
  if (modal.first_frame()) RequestFocus(ImGui::GetID("##keep_profile"), true);
  const char* profiles = texts[Text::kKeepProfileSaves];
  const char* installations = texts[Text::kKeepInstallationSaves];
  ImVec2 at = inner.Max - ImVec2(ButtonWidth(kKeepProfile, profiles), Scaled(kKeepProfile.height));
  if (Button("##keep_profile", at, kKeepProfile, profiles)) {
    // Resets the picker mode even if the move fails, so the question is answered by one press and
    // DrawOverlay closes the card.
    profiles_.MigrateSaves(profile_store::MigrationKeep::kKeepProfile);
  }
  at.x -= Scaled(10) + ButtonWidth(kKeepInstallation, installations);
  if (Button("##keep_installation", at, kKeepInstallation, installations)) {
    profiles_.MigrateSaves(profile_store::MigrationKeep::kKeepInstallation);
  }
}

}  // namespace launcher
