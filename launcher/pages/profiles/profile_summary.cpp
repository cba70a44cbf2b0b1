/*
 * Draws a profile's summary: a bar of totals above three columns for the week, the latest unlocks
 * and the showcase. ProfileSummary divides the area and hands each column its rectangle; the two
 * lists share DrawListHeading for their first row and DrawRow for the text. All of it is worked
 * out anew from the profile's data in each frame, and the showcase link is the one part that
 * changes state.
 */
#include <algorithm>

#include "common/strings.h"
#include "launcher/pages/profiles/profile_sections.h"
#include "launcher/text/time_text.h"

namespace launcher {
namespace {

constexpr Pen kColumnTitle{{Font::kTitleMedium, 22, 0.015f}};
// Distance from a column's top to the rule under its title, where the first row begins.
constexpr float kRowsTop = 46;
constexpr float kIconStroke = 1.75f;

}  // namespace

std::vector<StatBarEntry> StatBarEntries(const Texts& texts, const ProfileStats& stats) {
  // One game and one day have texts of their own, since a number put into the plural format would
  // read wrong. Zero takes the plural format.
  const std::string games = stats.games_played == 1
                                ? texts[Text::kInOneGame]
                                : texts.Format(Text::kInGamesFormat, stats.games_played);
  const std::string days = stats.current_streak == 1
                               ? texts[Text::kOneDay]
                               : texts.Format(Text::kDaysFormat, stats.current_streak);
  return {
      {IconId::kTrophy,
       texts.Format(Text::kAchievementCountFormat, stats.totals.unlocked, stats.totals.count)},
      {IconId::kDisc, GamerscoreText(stats.totals)},
      {IconId::kClock, FormatPlayTime(texts, stats.total_seconds) + " " + games},
      {IconId::kCheck, texts.Format(Text::kPercentCompleteFormat, stats.average_completion)},
      {IconId::kFlame, texts.Format(Text::kStreakOfFormat, days)},
  };
}

namespace {

void DrawStatBar(ImVec2 corner, const std::vector<StatBarEntry>& entries) {
  constexpr Pen kText{{Font::kMedium, 15}, color::kTextSecondary};
  constexpr ImU32 kFill = 0xed151212;
  constexpr float kHeight = 44;
  constexpr float kEntryPadding = 58;
  // Must match the steps of the second loop, which starts 4 in and moves on by 58 plus the text's
  // width. Texts of 100 and 60 give 8 + 158 + 118 = 284, leaving 4 at the right end as well.
  float width = Scaled(8);
  for (const StatBarEntry& entry : entries)
    width += Scaled(kEntryPadding) + kText.Width(entry.text);
  DrawPanel({corner, corner + ImVec2(width, Scaled(kHeight))}, kFill, 12);
  ImVec2 at = corner + Scaled(4, kHeight / 2);
  for (const StatBarEntry& entry : entries) {
    // The first entry is known by its address, so the loops must go over references and not
    // copies.
    if (&entry != &entries.front()) DrawVerticalRule(at.x, at.y - Scaled(9), at.y + Scaled(9));
    DrawIcon(entry.icon, at + Scaled(16, -9), 18, color::kTextMuted, kIconStroke);
    at.x += kText.DrawMiddle(at + Scaled(42, 0), entry.text) + Scaled(kEntryPadding);
  }
}

float Baseline(const Pen& pen) {
  // The font's baseline is a share of its size, so it is multiplied by the size before scaling.
  return Scaled(MetricsOf(pen.style.font).baseline * pen.style.size);
}

void DrawWeek(const Texts& texts, const ProfileStats& stats, const ImRect& column) {
  constexpr float kChartHeight = 200;
  constexpr float kBarWidth = 36;
  constexpr float kBarPitch = 50;
  kColumnTitle.Draw(column.Min, texts[Text::kWeeklyActivity]);
  // Lowers the smaller text so that it shares the title's baseline: baselines of 18 and 11 put it
  // 7 further down.
  ImVec2 total(column.Max.x, column.Min.y + Baseline(kColumnTitle) - Baseline(pen::kNote));
  // An empty value leaves only the words of the format. They are drawn at the right end, and the
  // time in the stronger pen then ends where they begin.
  total.x -= pen::kNote.Draw(total, texts.Format(Text::kThisWeekFormat, ""), kAlignRight);
  pen::kStrongNote.Draw(total, FormatPlayTime(texts, stats.week_total), kAlignRight);

  std::vector<std::string_view> names = common::Split(texts[Text::kWeekdays], ',');
  // Exactly seven names, whatever the translation holds: missing ones become blank, extra ones are
  // dropped, and the index stays within the week.
  names.resize(ProfileStats::kDaysInWeek);
  // At least 1, so that a week without play never yields a divisor of zero.
  const auto longest =
      static_cast<float>(std::max<int64_t>(std::ranges::max(stats.week_seconds), 1));
  // Leaves room for the value above the tallest bar: bar, gap of 6 and text together fill the 200
  // of the chart.
  const float full_height = Scaled(kChartHeight - 6) - pen::kSmallNote.Height();
  // foot is the bottom center of a bar. Seven bars at a pitch of 50 end at 18 + 300 + 18 = 336,
  // within the column of 340.
  ImVec2 foot = column.Min + Scaled(kBarWidth / 2, 58 + kChartHeight);
  for (size_t day = 0; day < names.size(); ++day, foot.x += Scaled(kBarPitch)) {
    const int64_t seconds = stats.week_seconds[day];
    const bool today = day == stats.today_index;
    // Bars are scaled to the busiest day, so 1800 seconds beside 7200 reach a quarter of the full
    // height. Short play still gets 10, which keeps it taller than the stub of 6 for a day without
    // any.
    const float height =
        seconds > 0 ? std::max(static_cast<float>(seconds) / longest * full_height, Scaled(10))
                    : Scaled(6);
    const ImRect bar = Grown({foot - ImVec2(0, height), foot}, kBarWidth / 2, 0);
    if (seconds > 0) {
      FillRect(bar, today ? color::kAccent : color::kTextTertiary, 8, ImDrawFlags_RoundCornersTop);
    } else {
      FillRect(bar, color::kRaised, 3);
    }
    const Pen value = today ? Pen{{Font::kSemiBold, 13}} : pen::kSmallNote;
    value.Draw({foot.x, bar.Min.y - Scaled(6) - value.Height()},
               seconds > 0 ? FormatPlayTime(texts, seconds) : "–", kAlignCenter);
    const Pen name = today ? Pen{{Font::kSemiBold, 14}} : pen::kDetail;
    name.Draw(foot + Scaled(0, 12), names[day], kAlignCenter);
  }
}

struct RowStyle {
  float indent;
  Pen name;
  Pen detail;
  Pen score;
};

// All of a row but its icon.
void DrawRow(const ImRect& row, const RowStyle& style, const Achievement& achievement,
             std::string_view detail) {
  DrawHorizontalRule(row.Min.x, row.Max.x, row.Max.y - LinePixels());
  const ImVec2 end(row.Max.x, row.GetCenter().y);
  // The score is drawn first, because its width decides where the name and the detail must stop.
  const float right =
      end.x - Scaled(14) -
      style.score.DrawMiddle(end, GamerscoreText(achievement.gamerscore), kAlignRight);
  const ImVec2 at(row.Min.x + Scaled(style.indent),
                  end.y - (style.name.Height() + style.detail.Height()) / 2);
  style.name.DrawUpTo(at, right, achievement.label);
  style.detail.DrawUpTo(at + ImVec2(0, style.name.Height()), right, detail);
}

// Returns the place of the first row.
ImRect DrawListHeading(const ImRect& column, std::string_view title, float row_height) {
  kColumnTitle.Draw(column.Min, title);
  const float top = column.Min.y + Scaled(kRowsTop);
  DrawHorizontalRule(column.Min.x, column.Max.x, top);
  return {column.Min.x, top, column.Max.x, top + Scaled(row_height)};
}

void DrawRecent(const Texts& texts, std::span<const ProfileGame> games, const ImRect& column) {
  constexpr RowStyle kStyle{58, pen::kAchievementName, pen::kDetail, pen::kGamerscore};
  ImRect row = DrawListHeading(column, texts[Text::kRecentAchievements], 64);
  // Points into the games of the caller, so the list may be used only while they stay unchanged,
  // here within one call.
  std::vector<std::pair<const ProfileGame*, const Achievement*>> unlocks;
  for (const ProfileGame& game : games) {
    if (!game.title_achievements) continue;
    for (const Achievement& achievement : game.title_achievements->achievements) {
      if (achievement.IsUnlocked()) unlocks.emplace_back(&game, &achievement);
    }
  }
  if (unlocks.empty()) {
    DrawWrappedText(pen::kNote.style, row.Min + Scaled(0, 16), row.GetWidth(), kBodyLineSpacing,
                    pen::kNote.color, texts[Text::kNoAchievementsUnlocked]);
  }
  // Only whole rows count: 300 of height hold 4 rows of 64. A column too short for its heading is
  // raised to zero first, since a negative value cannot be converted to size_t.
  const auto rows = static_cast<size_t>(std::max(column.Max.y - row.Min.y, 0.f) / row.GetHeight());
  // Taken before the sort, which moves elements in place, so the span then shows the newest
  // unlocks with the latest first. Only as many as fit are put in order.
  const std::span newest = std::span(unlocks).first(std::min(rows, unlocks.size()));
  std::ranges::partial_sort(unlocks, unlocks.begin() + std::ssize(newest), std::greater(),
                            [](const auto& unlock) { return unlock.second->unlock_time; });
  for (const auto& [game, achievement] : newest) {
    std::string detail = game->entry.name;
    // An unlock without a known time shows just the game's name.
    if (const auto time = achievement->UnlockedAt())
      detail.append(kDotSeparator).append(Capitalized(FormatDaysAgo(texts, *time)));
    DrawAchievementIcon(*achievement, SquareAt({row.Min.x, row.GetCenter().y}, 44));
    DrawRow(row, kStyle, *achievement, detail);
    row.TranslateY(row.GetHeight());
  }
}

void DrawShowcase(const Texts& texts, const Profiles& profiles, const ImRect& column) {
  constexpr RowStyle kStyle{36,
                            {{Font::kSemiBold, 16}},
                            {{Font::kRegular, 13}, color::kTextTertiary},
                            {{Font::kTitleMedium, 18, 0.01f}, color::kTextSecondary}};
  ImRect row = DrawListHeading(column, texts[Text::kShowcase], 50);
  // Keeps the profile's own order. A pin that cannot be parsed, or whose game or achievement is
  // not listed, takes no row but stays in the profile.
  for (const std::string& entry : profiles.current()->showcase) {
    const auto key = ShowcaseKey::Parse(entry);
    for (const ProfileGame& game : profiles.games()) {
      if (!key || game.entry.title_id != key->title_id || !game.title_achievements) continue;
      for (const Achievement& achievement : game.title_achievements->achievements) {
        if (achievement.id != key->achievement_id) continue;
        DrawIcon(IconId::kTrophy, SquareAt({row.Min.x, row.GetCenter().y}, 22).Min, 22,
                 color::kTextTertiary, kIconStroke);
        DrawRow(row, kStyle, achievement, game.entry.name);
        row.TranslateY(row.GetHeight());
      }
    }
  }
  // Follows the last row drawn, or the heading directly if there is none.
  DrawWrappedText(pen::kSmallNote.style, row.Min + Scaled(0, 18), row.GetWidth(), kBodyLineSpacing,
                  pen::kSmallNote.color, texts[Text::kShowcaseHint]);
}

void DrawShowcaseLink(App& app, Profiles& profiles, ImVec2 top_right) {
  constexpr Pen kLink = pen::kStrongNote;
  constexpr float kArrowWidth = 17.3f;
  const char* label = app.texts[Text::kEdit];
  const ImVec2 at = top_right + ImVec2(-kLink.Width(label) - Scaled(kArrowWidth),
                                       (kColumnTitle.Height() - kLink.Height()) / 2);
  // Without games there is none to select for the page that the link opens.
  ImGui::BeginDisabled(profiles.games().empty());
  if (LinkButton("##showcase_change", at, label, kLink.style.size)) {
    profiles.selected_profile_game = 0;  // This launcher's game comes first.
    app.SetPage(PageId::kProfileGame, ActivatedWithoutMouse());
  }
  ImGui::EndDisabled();
}

}  // namespace

void ProfileSummary(App& app, Profiles& profiles, const ImRect& area) {
  constexpr float kGutter = 60;
  DrawStatBar(area.Min, StatBarEntries(app.texts, profiles.stats()));
  const float top = area.Min.y + Scaled(76);
  // The outer columns are fixed at 340 and 268, and the middle one gets the rest less a gutter of
  // 60 on either side: an area of 1160 leaves it 432. The vertical rules stand in the middle of
  // the gutters.
  const ImRect week(area.Min.x, top, area.Min.x + Scaled(340), area.Max.y);
  const ImRect showcase(area.Max.x - Scaled(268), top, area.Max.x, area.Max.y);
  const ImRect recent = Grown({week.GetTR(), showcase.GetBL()}, -kGutter, 0);
  for (const float edge : {week.Max.x, recent.Max.x}) {
    DrawVerticalRule(edge + Scaled(kGutter / 2), top, area.Max.y - Scaled(8));
  }
  DrawWeek(app.texts, profiles.stats(), week);
  DrawRecent(app.texts, profiles.games(), recent);
  DrawShowcase(app.texts, profiles, showcase);
  // Shares the top edge with the showcase title, against which DrawShowcaseLink centers it
  // vertically.
  DrawShowcaseLink(app, profiles, showcase.GetTR());
}

}  // namespace launcher
