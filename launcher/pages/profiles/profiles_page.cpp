/*
 * Draws a row of cards, one for each profile and one that creates another, and turns a press into
 * a switch, a visit to the profile's page or the editor. Draw runs each frame and first makes sure
 * that the selected id names a profile where it can, since the hints, the highlight and the
 * buttons all follow that id. The id lives in Profiles, and a card that is focused or pressed
 * changes it while the row is drawn. Cards point into the store's own list, so they are built
 * afresh each frame, and a chosen card takes effect only after the whole row is drawn.
 */
#include "launcher/pages/profiles/profiles_page.h"

#include <optional>

#include "launcher/pages/profiles/profile_sections.h"
#include "launcher/text/time_text.h"

namespace launcher {
namespace {

constexpr GlyphButtonStyle kMainButton{.text = {Font::kTitleSemiBold, 22, 0.02f},
                                       .height = 56,
                                       .padding = 26,
                                       .rounding = 14,
                                       .glyph_size = 26,
                                       .glyph_gap = 12};
constexpr float kCardHeight = 290;
constexpr float kCardGap = 24;
// In a short row the cards stop growing here and the row stays centred, instead of stretching over
// the page.
constexpr float kWidestCard = 240;
constexpr float kCardRounding = 18;

// In unscaled units, so callers scale it for positions. A card 240 wide gives 200, cut to 120; one
// 100 wide gives 60; below 56 the avatar stays at 16.
float AvatarSize(const ImRect& card) {
  return std::clamp(card.GetWidth() / UiScale() - 40, 16.f, 120.f);
}

ImVec2 AvatarTop(const ImRect& card) {
  return {card.GetCenter().x, card.Min.y + Scaled(30)};
}

// Returns the top middle of the line below.
ImVec2 DrawCardName(const ImRect& card, std::string_view name, ImU32 color) {
  const Pen pen{{Font::kTitleMedium, 34, 0.015f}, color};
  const ImVec2 at = AvatarTop(card) + Scaled(0, AvatarSize(card) + 18);
  pen.Draw(at, pen.Fit(name, card.GetWidth() - Scaled(24)), kAlignCenter);
  return at + ImVec2(0, pen.Height() + Scaled(2));
}

// Centres a text together with a mark before it, and returns the middle of the mark's left edge.
ImVec2 DrawAfterMark(const Pen& pen, ImVec2 top, float mark_width, std::string_view text) {
  // The text moves right by half the mark, so that both together are centred. With a mark of 16
  // and a text of 100, the text runs from -42 to 58 around the middle, and the mark starts at -58.
  const float width = pen.Draw(top + ImVec2(mark_width / 2, 0), text, kAlignCenter);
  return top + ImVec2(-(width + mark_width) / 2, pen.Height() / 2);
}

// Of a store that could not be read, a press reads it again, and says whether it can change.
bool CanChoose(const profile_store::ProfileStore& store, const StoredProfile& profile) {
  return profile.id == store.current || !store.IsReadOnly() || !store.unreadable.empty();
}

}  // namespace

// The cards hold pointers into store.profiles, so they must not outlive a change to that list.
std::vector<ProfileCard> ProfileCards(const profile_store::ProfileStore& store) {
  std::vector<ProfileCard> cards;
  // It stays the current one until the player chooses another, and nothing opens it meanwhile.
  if (!store.CurrentProfile() && !store.current_unreadable.empty()) {
    // Left unpressable, as there is no profile behind it whose id a press could pass on.
    cards.push_back({.current = true});
  }
  for (const StoredProfile& profile : store.profiles) {
    cards.push_back({.profile = &profile,
                     .current = profile.id == store.current,
                     .pressable = CanChoose(store, profile)});
  }
  return cards;
}

ProfilesPage::ProfilesPage(App& app, Profiles& profiles, ProfileEditPage& editor)
    : Feature(app), profiles_(profiles), editor_(editor) {
  app.AttachPage(PageId::kProfiles, {.draw = [this](const ImRect& page) { Draw(page); }});
}

void ProfilesPage::Draw(const ImRect& page) {
  const Texts& texts = app_.texts;
  const profile_store::ProfileStore& store = profiles_.store();
  // With the store or the current profile unreadable, this is where it is read again and the
  // player chooses another.
  if (!profiles_.current() && !profiles_.Unreadable()) return app_.SetPage(PageId::kPlay, false);
  // The selected profile may be gone from the store. The current one replaces it, or the first in
  // the list when the current one is not there. With no profiles at all the id still finds
  // nothing, and DrawButtons then draws nothing.
  if (!store.FindProfile(profiles_.selected_id)) {
    profiles_.selected_id = store.FindProfile(store.current) || store.profiles.empty()
                                ? store.current
                                : store.profiles.front().id;
  }
  SetFooterHints();
  const ImVec2 top(page.GetCenter().x, page.Min.y);
  pen::kPageTitle.DrawMiddle(top + Scaled(0, 48.2f), ToUpperUtf8(texts[Text::kWhoIsPlaying]),
                             kAlignCenter);
  pen::kBody.Draw(top + Scaled(0, 82), texts[Text::kWhoIsPlayingBody], kAlignCenter);

  const std::vector<ProfileCard> cards = ProfileCards(store);
  const auto count = static_cast<float>(cards.size() + (store.IsReadOnly() ? 0 : 1));
  const float gaps = Scaled(kCardGap) * (count - 1);
  // Cards share the width left after a margin of 80 and the gaps. On a page 1000 wide at scale 1,
  // four cards have gaps of 72 and get (1000 - 80 - 72) / 4 = 212 each; two would get 448 and are
  // held to 240.
  const ImVec2 size(std::min((page.GetWidth() - Scaled(80) - gaps) / count, Scaled(kWidestCard)),
                    Scaled(kCardHeight));
  const ImVec2 first = top + ImVec2(-(count * size.x + gaps) / 2, Scaled(156));
  ImRect rect(first, first + size);
  // Taken once the cards are drawn: a switch may read the store afresh.
  std::optional<std::string> chosen;
  for (const ProfileCard& card : cards) {
    // Every card uses the same "##card" label, so the profile's id is what tells their items
    // apart. The unreadable card borrows the current id.
    ImGui::PushID(card.profile ? card.profile->id.c_str() : store.current.c_str());
    if (DrawProfileCard(card, rect)) chosen = card.profile->id;
    ImGui::PopID();
    rect.TranslateX(size.x + Scaled(kCardGap));
  }
  // The loop has already moved the rectangle one place past the last card.
  if (!store.IsReadOnly()) DrawCreateCard(rect);
  // This may replace the profiles that the cards point to, so the cards must not be used from here
  // on. DrawButtons looks its profile up again.
  if (chosen) Choose(*chosen);
  DrawButtons(first + Scaled(0, kCardHeight + 34));

  constexpr float kIconSize = 16;
  const ImVec2 icon =
      DrawAfterMark(pen::kNote, {top.x, page.Max.y - Scaled(32) - pen::kNote.Height()},
                    Scaled(kIconSize + 8), texts[Text::kProfilesAreShared]);
  DrawIcon(IconId::kInfo, SquareAt(icon, kIconSize).Min, kIconSize, color::kTextMuted, 1.8f);
}

bool ProfilesPage::DrawProfileCard(const ProfileCard& card, const ImRect& rect) {
  const Texts& texts = app_.texts;
  const ItemState item = ItemBehavior("##card", rect, card.pressable);
  if (card.profile && (item.focused || item.pressed)) profiles_.selected_id = card.profile->id;
  const bool selected = card.profile && card.profile->id == profiles_.selected_id;
  // Must run inside the PushID that Draw made for this card, or the id would not be that of the
  // card's own item.
  if (selected) app_.focus.page_first_item = ImGui::GetID("##card");
  FillRect(rect, selected ? color::kPanel : BrightenIf(item.hovered, color::kSurface),
           kCardRounding);
  if (item.focused) DrawFocusHighlight(rect, kCardRounding);

  const ImVec2 avatar = AvatarTop(rect) - Scaled(AvatarSize(rect) / 2, 0);
  if (card.profile) {
    const StoredProfile& profile = *card.profile;
    profiles_.DrawAvatarOf(profile, avatar, AvatarSize(rect));
    const std::string line =
        fmt::format("{} · {}", texts.Format(Text::kLevelFormat, profiles_.Level(profile)),
                    Capitalized(card.current ? texts[Text::kProfileInUse]
                                             : FormatDaysAgo(texts, profile.last_used)));
    // The inner call draws the name first and returns where this line goes.
    pen::kNote.Draw(DrawCardName(rect, profile.name, color::kText),
                    pen::kNote.Fit(line, rect.GetWidth() - Scaled(24)), kAlignCenter);
  } else {
    // Neither its name nor its level can be known; the notice on Play says which file failed.
    profiles_.DrawCurrentAvatar(avatar, AvatarSize(rect));
    DrawCardName(rect, texts[Text::kProfileUnreadable], color::kTextSecondary);
  }
  const ImVec2 bottom(rect.GetCenter().x, rect.Max.y - Scaled(24) - pen::kStrongNote.Height());
  if (card.current) {
    // The mark is a dot 8 wide and a gap of 8; the dot's middle lies one radius, 4, in from the
    // left edge.
    const ImVec2 dot =
        DrawAfterMark(pen::kStrongNote, bottom, Scaled(16), texts[Text::kCurrentProfile]);
    FillCircle(dot + Scaled(4, 0), /*radius=*/4, color::kAccent);
  } else {
    pen::kStrongNote.Draw(bottom, texts[Text::kSwitchProfile], kAlignCenter);
  }
  // True only with a profile, which lets Draw read the id without a check of its own.
  return card.profile && item.pressed;
}

void ProfilesPage::DrawCreateCard(const ImRect& rect) {
  constexpr float kGlyphSize = 20;
  const ItemState item = ItemBehavior("##create", rect);
  if (item.hovered) FillRect(rect, WithAlpha(color::kWhite, 0.03f), kCardRounding);
  DrawDashedRect(rect, item.hovered ? color::kTextMuted : color::kOutline, kCardRounding, 6, 4);
  if (item.focused) DrawFocusHighlight(rect, kCardRounding);
  const float radius = AvatarSize(rect) / 2;
  const ImVec2 center = AvatarTop(rect) + Scaled(0, radius);
  FillCircle(center, radius, color::kRaised, 64);
  DrawCenteredIcon(IconId::kPlus, center, 40, color::kTextTertiary, 1.75f);
  const ImVec2 line =
      DrawCardName(rect, app_.texts[Text::kCreateProfileCard], color::kTextSecondary);
  const ImVec2 glyph =
      DrawAfterMark(pen::kNote, line, GlyphWidth(GlyphAction::kY, kGlyphSize) + Scaled(8),
                    app_.texts[Text::kNewPlayer]);
  DrawGlyph(GlyphAction::kY, SquareAt(glyph, kGlyphSize).Min, kGlyphSize);
  // The key works wherever the focus is, but only while this card is drawn, which Draw skips for a
  // read-only store.
  if (item.pressed || PageActionPressed(GlyphAction::kY)) editor_.EditNewProfile();
}

// Offers only what the keys do here: editing the profile in use, and creating one.
void ProfilesPage::SetFooterHints() {
  const Texts& texts = app_.texts;
  const profile_store::ProfileStore& store = profiles_.store();
  const StoredProfile* selected = store.FindProfile(profiles_.selected_id);
  std::vector<FooterHint> hints;
  if (selected && CanChoose(store, *selected)) {
    hints.push_back({GlyphAction::kConfirm, texts[Text::kUseProfile]});
  }
  // Comparing pointers is enough, as both point into the same store. The null check comes first
  // because there may be no current profile either.
  if (selected && selected == profiles_.current() && !store.IsReadOnly()) {
    hints.push_back({GlyphAction::kX, texts[Text::kEdit]});
  }
  if (!store.IsReadOnly()) hints.push_back({GlyphAction::kY, texts[Text::kCreateProfileCard]});
  hints.push_back({GlyphAction::kBack, texts[Text::kHintBack]});
  app_.footer.SetHints(std::move(hints));
}

void ProfilesPage::DrawButtons(ImVec2 at) {
  const Texts& texts = app_.texts;
  const MouseOnlyScope mouse_only;
  const StoredProfile* selected = profiles_.store().FindProfile(profiles_.selected_id);
  if (!selected) return;  // Only the card that creates one.
  const bool in_use = selected == profiles_.current();
  const std::string label = in_use ? texts[Text::kSeeMyProfile]
                                   : texts.Format(Text::kUseNamedProfileFormat, selected->name);
  if (GlyphButton(in_use ? "##see" : "##use", at, kMainButton, label).pressed ||
      EnterPressedWithoutRing()) {
    // Leaves at once, since a switch may have replaced the profile that `selected` points to.
    return Choose(selected->id);
  }
  // The editor call below takes no id and edits the current profile, so it is offered for no
  // other.
  if (!in_use) return;
  at += ImVec2(GlyphButtonWidth(kMainButton, label), 0) + Scaled(24, 6);
  const ItemState edit = GlyphButton("##edit", at, kOutlinedButton, texts[Text::kEditProfile],
                                     !profiles_.store().IsReadOnly());
  if (edit.pressed || PageActionPressed(GlyphAction::kX)) editor_.EditCurrentProfile();
}

// Choosing another profile only switches to it; choosing the one in use opens its page. With no
// readable current profile, every choice is a switch.
void ProfilesPage::Choose(std::string id) {
  if (!profiles_.current() || id != profiles_.current()->id) {
    return profiles_.SwitchProfile(std::move(id));
  }
  // Set before the page changes, so that it opens on the summary and not on the section last
  // visited.
  profiles_.section = Profiles::Section::kSummary;
  app_.SetPage(PageId::kProfile, ActivatedWithoutMouse());
}

}  // namespace launcher
