/*
 * Fills a form from the current profile or with starting values, shows it beside a live preview,
 * and hands it to Profiles to be saved, created or deleted. The Edit methods set the form and then
 * call Open, which notes the profile's id and the page to return to. In each frame Draw first
 * compares that id with the store, then draws the form, and last performs the one action that the
 * buttons reported. An empty id means a new profile, and many texts and positions depend on it.
 */
#include "launcher/pages/profiles/profile_edit_page.h"

namespace launcher {
namespace {

constexpr GlyphButtonStyle kSaveButton{.text = {Font::kTitleSemiBold, 24, 0.02f},
                                       .height = 56,
                                       .padding = 28,
                                       .rounding = 14,
                                       .glyph_size = 26,
                                       .glyph_gap = 12};
constexpr ButtonStyle kCancelButton;
// Cancel and Delete sit this far below the top of the row, beside the taller save button.
constexpr float kSmallButtonDrop = 6;

}  // namespace

// Both callbacks hold `this`, so the page must stay at its address for as long as the app may call
// them. Going back changes nothing in the store.
ProfileEditPage::ProfileEditPage(App& app, Profiles& profiles) : Feature(app), profiles_(profiles) {
  app.AttachPage(PageId::kProfileEdit, {.draw = [this](const ImRect& page) { Draw(page); },
                                        .back = [this] { app_.SetPage(return_page_, true); }});
}

// Assigning the whole form also resets the members not listed: the chosen photo, its texture, the
// error and the half-created id. A stored avatar key without a picture enters the form as the
// fox's.
void ProfileEditPage::EditCurrentProfile() {
  const StoredProfile* profile = profiles_.current();
  if (!profile) return;
  form_ = {profile->name, profile->motto, std::string(KnownAvatar(profile->avatar)),
           profile->color};
  Open(profile->id);
}

// The starting colour follows the number of profiles, so that neighbours differ: with 2 profiles
// it is 2, with 6 it wraps round to 0.
void ProfileEditPage::EditNewProfile() {
  form_ = {.avatar = "skull",
           .color = static_cast<int>(profiles_.store().profiles.size()) % kProfileColorCount};
  Open({});
}

// The return page must be read before SetPage changes it. When this page is already open, as on a
// refill from FollowsTheStore, it becomes kProfiles. Delete is disarmed so that a first press made
// for one profile cannot count for the next.
void ProfileEditPage::Open(std::string profile_id) {
  if (profiles_.store().IsReadOnly()) return;
  profile_id_ = std::move(profile_id);
  return_page_ = app_.page() == PageId::kProfile ? PageId::kProfile : PageId::kProfiles;
  delete_armed_ = false;
  app_.SetPage(PageId::kProfileEdit, true);
}

void ProfileEditPage::Draw(const ImRect& page) {
  if (FollowsTheStore()) Perform(DrawForm(page));
}

// The first check also guards the second: once it has passed, `current` is not null while editing.
// A new profile has no id to compare, so a change of the current profile leaves its form alone.
bool ProfileEditPage::FollowsTheStore() {
  const StoredProfile* current = profiles_.current();
  if (profiles_.store().IsReadOnly() || (editing() && !current)) {
    app_.SetPage(current ? PageId::kProfiles : PageId::kPlay, false);
    return false;
  }
  if (editing() && current->id != profile_id_) {
    // What was typed for the former profile is dropped here; the form never carries over to
    // another id.
    EditCurrentProfile();
    return false;
  }
  return true;
}

// The preview is drawn before the fields, so an edit made in this frame shows in it from the next
// one.
ProfileEditPage::Action ProfileEditPage::DrawForm(const ImRect& page) {
  const StoredProfile* current = editing() ? profiles_.current() : nullptr;
  // A photo chosen on this page goes before the stored one. For a new profile `current` is null
  // and the form's own texture is used, which may still be empty.
  const Texture& photo =
      current && !form_.photo_texture ? profiles_.AvatarTexture(*current) : form_.photo_texture;
  DrawPreview(page, photo, current);
  const ImRect panel(page.Min + Scaled(472, 0), page.Max - Scaled(kPageSideMargin, 96));
  DrawFields(panel, photo);
  // The error is placed by its bottom edge, 12 above the row of buttons.
  pen::kError.DrawUpTo(panel.GetBL() - ImVec2(0, Scaled(12) + pen::kError.Height()), panel.Max.x,
                       form_.error);
  return DrawButtons({panel.GetBL(), panel.Max + Scaled(0, kSaveButton.height)});
}

// When Profiles returns false the page stays open, and DrawForm goes on showing the form's error.
// After creating or deleting, the list of profiles follows instead of the return page.
void ProfileEditPage::Perform(Action action) {
  switch (action) {
    case Action::kNone:
      return;
    case Action::kSave:
      if (editing() ? profiles_.Save(form_) : profiles_.Create(form_)) {
        Leave(editing() ? return_page_ : PageId::kProfiles);
      }
      return;
    case Action::kCancel:
      return Leave(return_page_);
    case Action::kDelete:
      if (profiles_.Delete(form_)) Leave(PageId::kProfiles);
      return;
  }
}

// `at` runs down the middle of the left column. Texts are cut to 344 around x = 228, so they span
// 56 to 400 and keep clear of the rule at 432.
void ProfileEditPage::DrawPreview(const ImRect& page, const Texture& photo,
                                  const StoredProfile* current) const {
  constexpr Pen kName{{Font::kTitleMedium, 38, 0.015f}};
  constexpr float kAvatarSize = 176;
  const Texts& texts = app_.texts;
  const float width = Scaled(344);
  DrawVerticalRule(page.Min.x + Scaled(432), page.Min.y + Scaled(28), page.Max.y - Scaled(20));
  ImVec2 at = page.Min + Scaled(228, 48);
  DrawAvatar(at - Scaled(kAvatarSize / 2, 0), kAvatarSize, form_.avatar, photo, form_.color);
  at.y += Scaled(kAvatarSize + 26);
  const std::string name =
      form_.HasName() ? profile_store::TrimSpaces(form_.name) : texts[Text::kYourName];
  kName.In(form_.HasName() ? color::kText : color::kTextTertiary)
      .Draw(at, kName.Fit(name, width), kAlignCenter);
  at.y += kName.Height() + Scaled(2);
  // An empty motto stays blank while editing; for a new profile the heading takes its place.
  const std::string motto =
      editing() || !form_.motto.empty() ? form_.motto : texts[Text::kNewProfileHeading];
  pen::kBody.Draw(at, pen::kBody.Fit(motto, width), kAlignCenter);
  at.y += pen::kBody.Height() + Scaled(18);
  const uint32_t level = current ? profiles_.Level(*current) : LevelOf(0);
  pen::kStrongNote.Draw(at, texts.Format(Text::kLevelFormat, level), kAlignCenter);
  pen::kNote.Draw({at.x, page.Max.y - Scaled(48) - pen::kNote.Height()},
                  texts[Text::kProfilePreviewHint], kAlignCenter);
}

// The two text fields share the panel's width with a gap of 20: a panel 820 wide gives 400 to
// each.
void ProfileEditPage::DrawFields(const ImRect& panel, const Texture& photo) {
  const Texts& texts = app_.texts;
  pen::kPageTitle.DrawMiddle(
      panel.Min + Scaled(0, 44.2f),
      ToUpperUtf8(texts[editing() ? Text::kEditProfile : Text::kCreateProfileCard]));
  const float width = (panel.GetWidth() - Scaled(20)) / 2;
  const float top = panel.Min.y + Scaled(104);
  DrawCountedField("##edit_name", {panel.Min.x, top}, width, texts[Text::kProfileName],
                   texts[Text::kProfileNamePrompt], form_.name, profile_store::kMaxNameLength);
  DrawCountedField("##edit_motto", {panel.Max.x - width, top}, width, texts[Text::kMotto],
                   texts[Text::kMottoPrompt], form_.motto, kMaxMottoLength);

  // Draws the label as well as returning the position 14 below it, so a call inside an argument
  // list has a visible effect.
  const auto below_label = [&](float y, Text label) {
    pen::kFieldLabel.Draw(panel.Min + Scaled(0, y), texts[label]);
    return panel.Min + ImVec2(0, Scaled(y + 14) + pen::kFieldLabel.Height());
  };
  form_.DrawAvatarRow(app_, below_label(202, Text::kChooseAvatar), 72, 28, photo);
  form_.color = ColorPicker("##edit_colors", below_label(348, Text::kRingColor), form_.color)
                    .value_or(form_.color);
}

// Later buttons overwrite earlier ones: if several report in one frame, Delete goes before Cancel
// and Cancel before Save.
ProfileEditPage::Action ProfileEditPage::DrawButtons(const ImRect& row) {
  constexpr float kGap = 18;
  const Texts& texts = app_.texts;
  const char* save = texts[editing() ? Text::kSave : Text::kCreateProfileCard];
  const char* cancel = texts[Text::kCancel];
  app_.footer.SetHints({{GlyphAction::kConfirm, save},
                        {GlyphPair::kLeftRight, texts[Text::kHintChoose]},
                        {GlyphAction::kBack, cancel}});
  // Enter saves too when no item shows a focus ring. Both ways need a name that is more than
  // spaces.
  const bool pressed =
      GlyphButton("##save_profile", row.Min, kSaveButton, save, form_.HasName()).pressed ||
      (form_.HasName() && EnterPressedWithoutRing());
  Action action = pressed ? Action::kSave : Action::kNone;
  float x = row.Min.x + GlyphButtonWidth(kSaveButton, save) + Scaled(kGap);
  if (!form_.HasName())
    x += pen::kDetail.DrawMiddle({x, row.GetCenter().y}, texts[Text::kNameRequired]) + Scaled(kGap);
  // Without a Delete button the right end of the row is free, and Cancel moves there.
  if (!editing()) x = row.Max.x - ButtonWidth(kCancelButton, cancel);
  if (Button("##cancel_profile", {x, row.Min.y + Scaled(kSmallButtonDrop)}, kCancelButton, cancel))
    action = Action::kCancel;
  if (editing() && DrawDeleteButton(row) == Action::kDelete) action = Action::kDelete;
  return action;
}

// Deleting takes two presses. The first finds the flag false, sets it and returns kNone, and the
// label asks for confirmation from the next frame on; the second finds it true, clears it and
// returns kDelete. The button is aligned to the right, so a longer label grows to the left. The
// last remaining profile cannot be deleted.
ProfileEditPage::Action ProfileEditPage::DrawDeleteButton(const ImRect& row) {
  const bool allowed = profiles_.store().profiles.size() > 1;
  const ButtonStyle style{.kind = allowed ? ButtonKind::kDanger : ButtonKind::kInert};
  const char* label =
      app_.texts[delete_armed_ ? Text::kDeleteProfileConfirm : Text::kDeleteProfile];
  const ImVec2 corner = row.GetTR() + Scaled(0, kSmallButtonDrop);
  const bool confirmed = Button("##delete_profile", corner - ImVec2(ButtonWidth(style, label), 0),
                                style, label, allowed) &&
                         std::exchange(delete_armed_, !delete_armed_);
  if (!allowed) {
    pen::kSmallNote.Draw(corner + Scaled(0, style.height + 8),
                         pen::kSmallNote.Fit(app_.texts[Text::kOnlyProfile], row.GetWidth() / 2),
                         kAlignRight);
  }
  return confirmed ? Action::kDelete : Action::kNone;
}

}  // namespace launcher
