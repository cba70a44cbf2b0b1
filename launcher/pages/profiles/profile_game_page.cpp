/*
 * Lists one game's achievements for the current profile and lets the player pin unlocked ones to
 * the showcase. In each frame Draw leaves for another page if there is no profile or no game,
 * brings the selected index into range, and then draws the heading and the list. The heading
 * passes `filter_` to the tabs, and the list uses it to look up the filter. Cards change pins
 * through Profiles, which also holds the selected game and the section to return to.
 */
#include "launcher/pages/profiles/profile_game_page.h"

#include "launcher/pages/profiles/profile_sections.h"

namespace launcher {
namespace {

// `filter_` is an index into this array, so reordering it changes which list a given value shows.
constexpr std::array kFilters = {AchievementFilter::kUnlocked, AchievementFilter::kLocked,
                                 AchievementFilter::kAll};
constexpr GlyphButtonStyle kBackButton{
    .kind = ButtonKind::kSecondary, .glyph = GlyphAction::kBack, .height = 44, .padding = 20};
// From this width on, the list has two columns: at 900 each card gets (900 - 40) / 2 = 430.
constexpr float kTwoColumnsFrom = 900;
constexpr float kColumnGap = 40;
constexpr float kRowHeight = 80;
constexpr float kCardRounding = 12;
constexpr float kStarSize = 36;
constexpr float kGap = 14;

// Being pinned overrides the colours for hovering and for a disabled star, so a pinned star looks
// the same in all states. The icon is inset by 36 / 4 = 9 on each side, which leaves 18 for it
// inside the ring.
void DrawStar(const ImRect& rect, bool pinned, bool enabled, bool hovered) {
  constexpr std::string_view kStar =
      "<path d='M12 3.2l2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 17l-5.4 2.9 1.1-6.1-4.5-4.2 6.1-.8z'/>";
  const ImU32 ring = hovered ? color::kTextMuted : color::kOutline;
  const ImU32 star = enabled ? color::kTextTertiary : WithAlpha(color::kTextMuted, 0.5f);
  StrokeRect(rect, pinned ? color::kAccent : ring, kStarSize / 2);
  DrawSvgIcon("star", kStar, Grown(rect, -kStarSize / 4).Min, kStarSize / 2,
              pinned ? color::kAccent : star, pinned ? 3.4f : 1.8f);
}

// `at` is the middle of the left edge. It is moved up by half the height of the three lines, so
// that they are centred together, and then steps down line by line.
void DrawCardTexts(const Texts& texts, const Achievement& achievement, ImVec2 at, float right) {
  const bool unlocked = achievement.IsUnlocked();
  const bool secret = achievement.IsSecret();
  const Pen name{{Font::kSemiBold, 16}, unlocked ? color::kText : color::kTextSecondary};
  at.y -= (name.Height() + pen::kDetail.Height() + pen::kSmallNote.Height()) / 2;
  const float chip =
      at.x + Scaled(8) +
      name.DrawUpTo(at, right, secret ? texts[Text::kSecretAchievement] : achievement.label);
  // The chip follows the name at a distance of 8 and is left out when it would pass `right`, where
  // the score begins.
  if (unlocked && achievement.IsSecretKind() && chip + ChipWidth(texts[Text::kSecret]) <= right) {
    DrawChip({chip, at.y + name.Height() / 2}, texts[Text::kSecret]);
  }
  at.y += name.Height();
  const std::string& description =
      unlocked ? achievement.description : achievement.unachieved_description;
  pen::kDetail.DrawUpTo(at, right, secret ? texts[Text::kSecretAchievementHint] : description);
  at.y += pen::kDetail.Height();
  pen::kSmallNote.DrawUpTo(at, right,
                           unlocked ? UnlockedText(texts, achievement) : texts[Text::kLocked]);
}

}  // namespace

ProfileGamePage::ProfileGamePage(App& app, Profiles& profiles) : Feature(app), profiles_(profiles) {
  app.AttachPage(PageId::kProfileGame, {.draw = [this](const ImRect& page) { Draw(page); },
                                        .back = [this] { GoBack(true); }});
}

// The section is set first, so that the profile page opens on the games from which the player
// came.
void ProfileGamePage::GoBack(bool focus_first_item) {
  profiles_.section = Profiles::Section::kGames;
  app_.SetPage(PageId::kProfile, focus_first_item);
}

// The order of the checks matters: the code below dereferences the current profile without a test,
// and index 0 is valid only when there is at least one game.
void ProfileGamePage::Draw(const ImRect& page) {
  if (!profiles_.current()) return app_.SetPage(PageId::kPlay, false);
  if (profiles_.games().empty()) return app_.SetPage(PageId::kProfile, false);
  const Texts& texts = app_.texts;
  app_.footer.SetHints({{GlyphAction::kConfirm, texts[Text::kHintPin]},
                        {GlyphAction::kX, texts[Text::kHintFilter]},
                        {GlyphAction::kBack, texts[Text::kMyGames]}});
  // The list of games can be shorter than when the index was set: with 3 games an index of 3 falls
  // back to 0.
  if (profiles_.selected_profile_game >= profiles_.games().size()) {
    profiles_.selected_profile_game = 0;
  }
  const ProfileGame& game = profiles_.games()[profiles_.selected_profile_game];
  const ImRect area = Grown(page, -kPageSideMargin, 0);
  DrawHeading(area, game);
  // A game without loaded achievements shows its heading alone.
  if (game.title_achievements)
    DrawList({area.Min + Scaled(0, 132), area.Max - Scaled(0, 20)}, game);
}

// The tabs are drawn before the title because the position they return, less a gap of 24, limits
// how far the title and the line of totals may reach.
void ProfileGamePage::DrawHeading(const ImRect& area, const ProfileGame& game) {
  constexpr Pen kTitle{{Font::kTitleSemiBold, 40, 0.015f}};
  constexpr Pen kPercent{{Font::kSemiBold, 15}};
  const Texts& texts = app_.texts;
  const AchievementTotals totals = game.totals();
  // Lasts to the end of the function and so covers both the back button and the tabs. The footer
  // names the buttons that do the same without a mouse.
  const MouseOnlyScope mouse_only;
  const char* back = texts[Text::kMyGames];
  if (GlyphButton("##back", area.Min + Scaled(0, 28), kBackButton, back).pressed) GoBack(false);
  const float right =
      DrawFilterTabs(area.GetTR() + Scaled(0, 56), {.text_size = 18, .height = 40, .gap = 30},
                     texts, totals, kFilters, filter_) -
      Scaled(24);

  const ImVec2 column = area.Min + ImVec2(GlyphButtonWidth(kBackButton, back) + Scaled(24), 0);
  kTitle.DrawMiddle(column + Scaled(0, 36), kTitle.Fit(game.entry.name, right - column.x));
  ImVec2 at = column + Scaled(0, 64);
  // The percentage differs in style from the rest of the line, so it is drawn by itself and its
  // width moves the start of what follows.
  at.x += kPercent.Draw(at, fmt::format("{} %", totals.Percent()));
  const std::string progress =
      texts.Format(Text::kAchievementsAndScoreFormat, totals.unlocked, totals.count,
                   totals.unlocked_gamerscore, totals.gamerscore);
  const std::string pins =
      texts.Format(Text::kShowcaseCountFormat, profiles_.current()->showcase.size());
  pen::kBody.DrawUpTo(at, right, fmt::format(" · {} · {}", progress, pins));
  DrawMeter(column + Scaled(0, 101), 260, totals.Fraction());
}

// `order` holds indices into the game's achievements, not the achievements themselves. The return
// for an empty list comes before BeginScrollArea, so that begin and end stay paired.
void ProfileGamePage::DrawList(const ImRect& area, const ProfileGame& game) {
  const std::vector<size_t> order = game.title_achievements->Filtered(kFilters[filter_]);
  if (order.empty()) {
    pen::kBody.Draw({area.GetCenter().x, area.Min.y + Scaled(40)},
                    app_.texts[Text::kNoAchievementsInList], kAlignCenter);
    return;
  }
  const size_t columns = area.GetWidth() >= Scaled(kTwoColumnsFrom) ? 2 : 1;
  const float width = columns == 2 ? (area.GetWidth() - Scaled(kColumnGap)) / 2 : area.GetWidth();
  const ImVec2 size(std::floor(width), Scaled(kRowHeight));
  BeginScrollArea("##profile_game_list", {area.Min, area.Max + Scaled(16, 0)});
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImVec2 corner;
  for (size_t place = 0; place < order.size(); ++place) {
    const Achievement& achievement = game.title_achievements->achievements[order[place]];
    const ImVec2 cell(static_cast<float>(place % columns), static_cast<float>(place / columns));
    // The product is taken per axis. With two columns of 430, place 5 is column 1 of row 2, and
    // its card starts at (470, 160) from the origin.
    corner = origin + (size + Scaled(kColumnGap, 0)) * cell;
    // The achievement's id, not its place, keeps the "card" and "star" IDs apart, so a card keeps
    // its identity when the filter moves it. The lookup of "card" for the focus request depends on
    // this scope too.
    ImGui::PushID(static_cast<int>(achievement.id));
    // Enter first shows which card it would pin.
    if (place == 0 && EnterPressedWithoutRing()) RequestFocus(ImGui::GetID("card"), true);
    DrawAchievementCard({corner, corner + size}, achievement,
                        {game.entry.title_id, achievement.id});
    ImGui::PopID();
  }
  // After the loop `corner` is that of the last card, so the height ends at its bottom: five cards
  // in two columns reach 160 + 80 = 240.
  ReserveScrollContent(origin, {area.GetWidth(), corner.y + size.y - origin.y});
  EndScrollArea();
}

void ProfileGamePage::DrawAchievementCard(const ImRect& rect, const Achievement& achievement,
                                          ShowcaseKey key) {
  const bool pinned = profiles_.IsPinned(key);
  const bool room = profiles_.current()->showcase.size() < profile_store::kMaxShowcaseEntries;
  // A full showcase blocks new pins but keeps pinned cards enabled, since otherwise none could be
  // removed to make room.
  const bool enabled =
      achievement.IsUnlocked() && !profiles_.store().IsReadOnly() && (pinned || room);
  const float middle = rect.GetCenter().y;
  const ImRect star_rect = SquareAt({rect.Max.x - Scaled(12 + kStarSize), middle}, kStarSize);
  const ItemState star = [&] {
    const MouseOnlyScope mouse_only;
    return ItemBehavior("star", star_rect, enabled);
  }();
  const ItemState card = ItemBehavior("card", rect);
  // A mouse click pins through the star alone; a click on the rest of the card does nothing. With
  // keyboard or gamepad the card itself is the target. It takes focus even when it cannot be
  // pinned, so `enabled` is tested here.
  if (star.pressed || (card.pressed && enabled && ActivatedWithoutMouse()))
    profiles_.TogglePin(key);

  if (card.focused) {
    DrawFocusHighlight(rect, kCardRounding);
  } else {
    if (card.hovered) FillRect(rect, WithAlpha(color::kWhite, 0.03f), kCardRounding);
    DrawHorizontalRule(rect.Min.x, rect.Max.x, rect.Max.y - LinePixels());
  }
  // Cards scrolled out of sight have already registered their items above, and skip just the
  // costly drawing.
  if (!ImGui::IsRectVisible(rect.Min, rect.Max)) return;
  const ImRect icon = SquareAt({rect.Min.x + Scaled(12), middle}, 48);
  DrawAchievementIcon(achievement, icon, achievement.IsSecret());
  DrawStar(star_rect, pinned, enabled, star.hovered);
  const Pen score =
      achievement.IsUnlocked() ? pen::kGamerscore : pen::kGamerscore.In(color::kTextMuted);
  // `right` moves leftwards past the star and then the score; what remains is the limit for the
  // texts.
  float right = star_rect.Min.x - Scaled(kGap);
  right -= score.DrawMiddle({right, middle}, GamerscoreText(achievement.gamerscore), kAlignRight) +
           Scaled(kGap);
  DrawCardTexts(app_.texts, achievement, {icon.Max.x + Scaled(kGap), middle}, right);
}

}  // namespace launcher
