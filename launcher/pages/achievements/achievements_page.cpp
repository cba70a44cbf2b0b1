/*
 * Draws the page anew from the feature's list, which is held by reference, so a new reading shows
 * without being copied here. Draw filters the list into an order of indexes, makes sure that
 * selected_ is valid, and has DrawGrid pass each index to HandleCard. HandleCard may move the
 * selection or reveal a secret, and the detail bar drawn after it shows the result. IsHidden
 * decides for icon, title and description alike whether a secret is masked.
 */
#include "launcher/pages/achievements/achievements_page.h"

#include <algorithm>

#include "launcher/pages/achievements/achievement_widgets.h"

namespace launcher {
namespace {

constexpr std::array kFilters = {AchievementFilter::kAll, AchievementFilter::kUnlocked,
                                 AchievementFilter::kLocked};
constexpr TextTabsStyle kFilterTabs{16, 36, 28, Font::kRegular};
constexpr int kColumns = 4;
constexpr float kCardHeight = 100;
constexpr float kCardGap = 16;
constexpr float kCardRounding = 14;
constexpr float kDetailBarHeight = 56;

// Measures icon, heading and wrapped body first, so that the whole block can be centred on the
// page. The gaps 18 and 8 stand both in the height and in the steps of `at`, and have to change
// together.
void DrawEmptyState(const Texts& texts, const ImRect& page) {
  constexpr Pen kHeading{{Font::kSemiBold, 18}};
  constexpr float kIconSize = 40;
  const float width = Scaled(520);
  const char* body = texts[Text::kNoAchievementsBody];
  const float height = Scaled(kIconSize + 18 + 8) + kHeading.Height() +
                       WrappedTextHeight(pen::kBody.style, width, kBodyLineSpacing, body);
  ImVec2 at = page.GetCenter() - ImVec2(0, height / 2);
  DrawIcon(IconId::kTrophy, at - Scaled(kIconSize / 2, 0), kIconSize, color::kTextMuted, 1.6f);
  at.y += Scaled(kIconSize + 18);
  kHeading.Draw(at, texts[Text::kNoAchievementsTitle], kAlignCenter);
  at += ImVec2(-width / 2, kHeading.Height() + Scaled(8));
  DrawWrappedText(pen::kBody.style, at, width, kBodyLineSpacing, pen::kBody.color, body,
                  kAlignCenter);
}

// Each DrawMiddle returns the width it drew, which moves `at` to the next piece. With 12 of 50
// unlocked and 240 of 1000 points the line reads "12 / 50", "240 / 1000 G", then the meter and the
// percentage.
void DrawTotals(const AchievementTotals& totals, ImVec2 at) {
  constexpr Pen kBright{{Font::kSemiBold, 16}};
  constexpr Pen kDim{{Font::kRegular, 16}, color::kTextTertiary};
  constexpr float kGap = 20;
  constexpr float kMeterWidth = 200;
  at.x += kBright.DrawMiddle(at, std::to_string(totals.unlocked));
  at.x += kDim.DrawMiddle(at, fmt::format(" / {}", totals.count)) + Scaled(kGap);
  at.x += kBright.DrawMiddle(at, std::to_string(totals.unlocked_gamerscore));
  at.x += kDim.DrawMiddle(at, fmt::format(" / {} G", totals.gamerscore)) + Scaled(kGap);
  DrawMeter(at, kMeterWidth, totals.Fraction());
  kDim.DrawMiddle(at + Scaled(kMeterWidth + kGap, 0), fmt::format("{} %", totals.Percent()));
}

}  // namespace

AchievementsPage::AchievementsPage(App& app, const AchievementsFeature& source)
    : Feature(app), list_(source.list()) {
  // The callback captures this page's address, so the page must outlive its use by the app and
  // must not be moved.
  app.AttachPage(PageId::kAchievements, {.draw = [this](const ImRect& page) { Draw(page); }});
}

void AchievementsPage::Draw(const ImRect& page) {
  const Texts& texts = app_.texts;
  // The default for a frame without a focused secret; HandleCard replaces it later in the same
  // frame.
  SetHints(std::nullopt);
  const ImRect area = Grown(page, -kPageSideMargin, 0);
  const ImVec2 line = area.Min + Scaled(0, 44.2f);
  const float title =
      pen::kPageTitle.DrawMiddle(line, ToUpperUtf8(texts[Text::kAchievementsTitle]));
  // Everything below relies on at least one achievement, above all the lookup of selected_ for the
  // detail bar.
  if (list_.achievements.empty()) return DrawEmptyState(texts, area);

  DrawTotals(list_.totals, {line.x + title + Scaled(48), line.y});
  DrawFilterTabs({area.Max.x, line.y}, kFilterTabs, texts, list_.totals, kFilters, filter_);
  const std::vector<size_t> order = list_.Filtered(kFilters[filter_]);
  // selected_ is an index into the whole list, not a place in the grid, so another filter or a new
  // reading can leave it out of the order. With order {3, 7} and selected_ 5 it becomes 3. With an
  // empty order it becomes 0, which is valid because the list itself is not empty.
  if (std::ranges::find(order, selected_) == order.end()) selected_ = order.empty() ? 0 : order[0];

  // At scale 1 the bar runs from 68 to 12 above the area's bottom edge, which gives its height of
  // 56. The grid ends 24 above the bar.
  const ImRect bar(area.GetBL() - Scaled(0, 12 + kDetailBarHeight), area.Max - Scaled(0, 12));
  const ImRect grid(area.Min + Scaled(0, 96), bar.GetTR() - Scaled(0, 24));
  if (order.empty()) {
    pen::kBody.Draw({grid.GetCenter().x, grid.Min.y + Scaled(40)},
                    texts[Text::kNoAchievementsInList], kAlignCenter);
  } else {
    DrawGrid(grid, order);
  }
  // Comes after the grid, so a card focused or pressed in this frame already shows its details.
  DrawDetailBar(list_.achievements[selected_], bar);
}

// The order must not be empty: the height of the scroll content comes from the corner of the last
// card.
void AchievementsPage::DrawGrid(const ImRect& area, std::span<const size_t> order) {
  const ImVec2 gap = Scaled(kCardGap, kCardGap);
  // Four columns have three gaps between them. A width of 1000 at scale 1 gives (1000 - 48) / 4 =
  // 238; rounding down keeps the cards on whole pixels and within the area.
  const ImVec2 size(std::floor((area.GetWidth() - (kColumns - 1) * gap.x) / kColumns),
                    Scaled(kCardHeight));
  BeginScrollArea("##achievements", {area.Min, area.Max + Scaled(16, 0)});
  // Asked for inside the scroll area, so the origin moves with the scrolling and the cards with
  // it.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImVec2 corner;
  for (size_t place = 0; place < order.size(); ++place) {
    // Fills row by row: place 6 lands in column 2 of row 1, both counted from 0.
    const ImVec2 cell(static_cast<float>(place % kColumns), static_cast<float>(place / kColumns));
    corner = origin + (size + gap) * cell;
    HandleCard(order[place], {corner, corner + size});
  }
  ReserveScrollContent(origin, {area.GetWidth(), corner.y + size.y - origin.y});
  EndScrollArea();
}

void AchievementsPage::HandleCard(size_t index, const ImRect& rect) {
  const Achievement& achievement = list_.achievements[index];
  // The id comes from the achievement and not from its place, so a card keeps its identity when
  // the filter moves it.
  ImGui::PushID(static_cast<int>(achievement.id));
  const ImGuiID id = ImGui::GetID("##card");
  ImGui::PopID();
  // A click moves the focus as the button goes down, but must select only as it comes up.
  const bool was_selected = selected_ == index;
  const ItemState item = ItemBehaviorId(id, rect);
  if (item.pressed || item.focused) selected_ = index;

  // Follows the update of selected_, so the card chosen in this frame is the one recorded.
  if (selected_ == index) app_.focus.page_first_item = id;
  if (achievement.IsSecret()) {
    // A mouse press toggles a secret only if its card was already selected before this call; the
    // first click on another card just selects it. Activation without the mouse toggles at once.
    const bool toggled = item.pressed && (was_selected || ActivatedWithoutMouse());
    // erase returns 1 if the secret was revealed, which hides it again, and 0 if it was not, in
    // which case it is inserted.
    if (toggled && !revealed_.erase(achievement.id)) revealed_.insert(achievement.id);
    // Asked after the toggle, so the hint names what the next press will do.
    if (item.focused) SetHints(IsHidden(achievement) ? Text::kHintRevealSecret : Text::kHideAgain);
  }
  FillRect(rect, selected_ == index ? color::kPanel : BrightenIf(item.hovered, color::kSurface),
           kCardRounding);
  if (item.focused) DrawFocusHighlight(rect, kCardRounding);
  // Cards scrolled out of view skip the costly text and icon, but the item handling above still
  // runs for them.
  if (ImGui::IsRectVisible(rect.Min, rect.Max)) DrawCardContent(achievement, rect);
}

void AchievementsPage::DrawCardContent(const Achievement& achievement, const ImRect& rect) const {
  constexpr TextStyle kTitle = pen::kAchievementName.style;
  constexpr float kLineSpacing = 1.25f;
  constexpr float kLockSize = 14;
  const bool unlocked = achievement.IsUnlocked();
  const bool hidden = IsHidden(achievement);
  const ImRect icon = SquareAt({rect.Min.x + Scaled(20), rect.GetCenter().y}, 56);
  DrawAchievementIcon(achievement, icon, hidden);

  const Pen& score = unlocked ? pen::kDetail : pen::kNote;
  const float width = rect.Max.x - icon.Max.x - Scaled(2 * 16);
  // The title gets at most two lines, or 2.5 times its font size: 40 for a size of 16. A longer
  // one is cut off by the clip rectangle below, so it cannot run into the score.
  const float height =
      std::min(WrappedTextHeight(kTitle, width, kLineSpacing, TitleOf(achievement)),
               Scaled(2 * kTitle.size * kLineSpacing));
  // Title, gap of 5 and score line are centred in the card as one block.
  ImVec2 at(icon.Max.x + Scaled(16),
            rect.GetCenter().y - (height + Scaled(5) + score.Height()) / 2);
  ImGui::PushClipRect(at, at + ImVec2(width, height), true);
  DrawWrappedText(kTitle, at, width, kLineSpacing, unlocked ? color::kText : color::kTextMuted,
                  TitleOf(achievement));
  ImGui::PopClipRect();

  at.y += height + Scaled(5) + score.Height() / 2;
  at.x += score.DrawMiddle(at, GamerscoreText(achievement.gamerscore)) + Scaled(8);
  // A secret has a chip where other locked achievements have the lock. The chip says that it was
  // revealed only while the achievement is locked and its text is showing.
  if (achievement.IsSecretKind()) {
    DrawChip(at, app_.texts[unlocked || hidden ? Text::kSecret : Text::kSecretRevealed]);
  } else if (!unlocked) {
    DrawIcon(IconId::kLock, SquareAt(at, kLockSize).Min, kLockSize, color::kTextMuted);
  }
}

// Works inward from the right edge: score and status take what they need and move `end` to the
// left. The title may then use 45 % of the remaining width, so 360 of 800, and the description is
// fitted into what is left after it.
void AchievementsPage::DrawDetailBar(const Achievement& achievement, const ImRect& rect) const {
  constexpr float kTitleShare = 0.45f;
  DrawHorizontalRule(rect.Min.x, rect.Max.x, rect.Min.y);
  ImVec2 end(rect.Max.x, rect.GetCenter().y);
  end.x -= pen::kGamerscore.DrawMiddle(end, GamerscoreText(achievement.gamerscore), kAlignRight);
  end.x -= Scaled(18);
  const std::string status = achievement.IsUnlocked() ? UnlockedText(app_.texts, achievement)
                                                      : app_.texts[Text::kStillLocked];
  end.x -= pen::kNote.DrawMiddle(end, status, kAlignRight);

  ImVec2 at(rect.Min.x, end.y);
  const Pen& title = pen::kAchievementName;
  at.x += title.DrawMiddle(at, title.Fit(TitleOf(achievement), (end.x - at.x) * kTitleShare));
  at.x += Scaled(16);
  pen::kBody.DrawMiddle(at, pen::kBody.Fit(DescriptionOf(achievement), end.x - Scaled(24) - at.x));
}

// Replaces all the footer's hints, so the last call in a frame wins.
void AchievementsPage::SetHints(std::optional<Text> confirm) {
  std::vector<FooterHint> hints;
  if (confirm) hints.push_back({GlyphAction::kConfirm, app_.texts[*confirm]});
  hints.push_back({GlyphAction::kX, app_.texts[Text::kHintFilter]});
  hints.push_back({GlyphAction::kBack, app_.texts[Text::kHintBack]});
  app_.footer.SetHints(std::move(hints));
}

// Revealed secrets are kept by id, so they stay revealed when a new reading changes the indexes.
bool AchievementsPage::IsHidden(const Achievement& achievement) const {
  return achievement.IsSecret() && !revealed_.contains(achievement.id);
}

// The view points into the texts or the list, so it must not be kept beyond a new reading, which
// replaces the list.
std::string_view AchievementsPage::TitleOf(const Achievement& achievement) const {
  if (IsHidden(achievement)) return app_.texts[Text::kSecretAchievement];
  return achievement.label;
}

std::string_view AchievementsPage::DescriptionOf(const Achievement& achievement) const {
  if (IsHidden(achievement)) return app_.texts[Text::kSecretAchievementHint];
  // A secret that gets this far has been revealed and shows the full description. A locked
  // achievement without a text of its own for that state falls back to it too.
  const bool in_full = achievement.IsUnlocked() || achievement.IsSecret() ||
                       achievement.unachieved_description.empty();
  return in_full ? achievement.description : achievement.unachieved_description;
}

}  // namespace launcher
