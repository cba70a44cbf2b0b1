/*
 * Draws the games of a profile as a scrolling list of rows. DrawProfileGames places the rows;
 * DrawRowContent paints the icon, name, progress and score of a row, and DrawButtons submits its
 * two buttons. The painting changes nothing, while a pressed button sets the app's request or
 * page, and profiles.selected_profile_game. Columns are measured from the right edge, beginning
 * with ButtonsWidth, and the name takes the width that is left.
 */
#include <algorithm>
#include <cmath>

#include "launcher/pages/profiles/profile_sections.h"
#include "launcher/text/time_text.h"
#include "platform/process.h"

namespace launcher {
namespace {

constexpr float kRowHeight = 104;
// Also the gap between the two buttons of a row, which ButtonsWidth and DrawButtons must count
// alike.
constexpr float kRowPadding = 12;
constexpr float kIconSize = 72;
constexpr float kScoreWidth = 130;
constexpr float kProgressWidth = 230;
// DrawButtons moves only sideways from one button to the next, so both styles need the same
// height.
constexpr GlyphButtonStyle kPlayButton{.height = 44, .padding = 20};
constexpr GlyphButtonStyle kPlainButton{
    .kind = ButtonKind::kSecondary, .glyph = std::nullopt, .height = 44, .padding = 20};

// A picture wins, and for this launcher's own game the header's title texture goes before the
// stored icon. Without a picture the tile is the surface color mixed 14 % toward the accent, with
// the entry's symbol on top if it has one.
void DrawGameIcon(const App& app, const ProfileGame& game, const ImRect& rect) {
  constexpr float kRounding = 0.22f * kIconSize;
  constexpr float kSymbolSize = 0.52f * kIconSize;
  constexpr float kTint = 0.14f;
  const Texture& title = app.header.title_texture;
  if (const Texture& picture = game.this_game && title ? title : game.icon.Get()) {
    DrawImageRounded(picture, rect, kRounding);
    return StrokeRect(rect, WithAlpha(color::kText, 0.08f), kRounding);
  }
  // Zero means that the entry brings no accent. Otherwise the bytes are red, green and blue from
  // the top: 0xC5DC3A gives 197, 220 and 58.
  const uint32_t rgb = game.entry.accent;
  const ImColor accent(rgb == 0 ? color::kAccent
                                : IM_COL32(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff, 0xff));
  FillRect(rect, ImColor(ImLerp(ImColor(color::kSurface).Value, accent.Value, kTint)), kRounding);
  if (game.entry.icon.empty()) return;
  DrawSvgIcon(fmt::format("game{:08X}", game.entry.title_id), game.entry.icon,
              rect.GetCenter() - Scaled(kSymbolSize, kSymbolSize) / 2, kSymbolSize, accent);
}

// Another game is started through its own launcher. This one asks to close only after that start
// succeeded, so the child must outlive its parent; on failure it stays open and shows an error
// box.
void StartProfileGame(App& app, const ProfileGame& game) {
  if (game.this_game) {
    app.request = AppRequest::kPlay;
  } else if (platform::ChildProcess::Start({.program = game.entry.launcher,
                                            .arguments = {},
                                            .working_folder = game.entry.launcher.parent_path(),
                                            .dies_with_parent = false})) {
    app.request = AppRequest::kClose;
  } else {
    ShowErrorBox(app.texts.Format(Text::kOtherLauncherFailedFormat, game.entry.name));
  }
}

// Must run inside the row's PushID, because all rows use the same two button ids.
void DrawButtons(App& app, Profiles& profiles, size_t index, ImVec2 right_middle) {
  const ProfileGame& game = profiles.games()[index];
  const GlyphButtonStyle& style = game.this_game ? kPlayButton : kPlainButton;
  const Text elsewhere = game.launcher_present ? Text::kOpenItsLauncher : Text::kNotOnThisPc;
  const char* start = app.texts[game.this_game ? Text::kPlayThisGame : elsewhere];
  ImVec2 at = right_middle - ImVec2(GlyphButtonWidth(style, start), Scaled(style.height / 2));
  if (GlyphButton("##play", at, style, start, game.this_game || game.launcher_present).pressed)
    StartProfileGame(app, game);

  const char* see = app.texts[Text::kSeeAchievements];
  at.x -= Scaled(kRowPadding) + GlyphButtonWidth(kPlainButton, see);
  // The page has already named its edit button as the first item. The first game takes over that
  // role, and Enter while no ring is shown, only if it has achievements to open.
  const bool is_default = index == 0 && game.title_achievements;
  if (is_default) app.focus.page_first_item = ImGui::GetID("##see");
  if (GlyphButton("##see", at, kPlainButton, see, game.title_achievements.has_value()).pressed ||
      (is_default && EnterPressedWithoutRing())) {
    profiles.selected_profile_game = index;
    app.SetPage(PageId::kProfileGame, ActivatedWithoutMouse());
  }
}

// With the widest label, so that the columns line up in every row.
float ButtonsWidth(const Texts& texts) {
  return GlyphButtonWidth(kPlainButton, texts[Text::kSeeAchievements]) + Scaled(kRowPadding) +
         std::max({GlyphButtonWidth(kPlayButton, texts[Text::kPlayThisGame]),
                   GlyphButtonWidth(kPlainButton, texts[Text::kOpenItsLauncher]),
                   GlyphButtonWidth(kPlainButton, texts[Text::kNotOnThisPc])});
}

void DrawProgress(const Texts& texts, const ProfileGame& game, ImVec2 left_middle) {
  constexpr Pen kNumber{{Font::kSemiBold, 14}};
  const AchievementTotals totals = game.totals();
  // The text line is centered 7 above the middle and the meter is placed 14 below it. The count
  // starts where the label ends, and the percentage ends where the meter does.
  const ImVec2 line = left_middle - Scaled(0, 7);
  const float label =
      pen::kDetail.DrawMiddle(line, std::string(texts[Text::kTabAchievements]) + " ");
  kNumber.DrawMiddle(
      line + ImVec2(label, 0),
      game.title_achievements ? fmt::format("{} / {}", totals.unlocked, totals.count) : "—");
  kNumber.DrawMiddle(line + Scaled(kProgressWidth, 0), fmt::format("{} %", totals.Percent()),
                     kAlignRight);
  DrawMeter(left_middle + Scaled(0, 14), kProgressWidth, totals.Fraction(),
            game.this_game ? color::kAccent : color::kTextTertiary);
}

void DrawNameAndTimes(const Texts& texts, const ProfileGame& game, ImVec2 at, float right) {
  constexpr Pen kName{{Font::kTitleMedium, 22, 0.01f}};
  constexpr Pen kBadge{{Font::kSemiBold, 13}, color::kTextSecondary};
  const float badge = game.this_game ? Scaled(3) + kBadge.Height() : 0;
  // Centers the whole block on the given point. Heights of 26 and 18 plus a badge of 3 + 16 make
  // 63, so the name starts 31.5 above it.
  at.y -= (kName.Height() + pen::kDetail.Height() + badge) / 2;
  kName.DrawUpTo(at, right, ToUpperUtf8(game.entry.name));
  at.y += kName.Height();
  // Without a recorded last play the time in the game's entry stands in.
  const int64_t last = game.playtime.last != 0 ? game.playtime.last : game.entry.seen;
  pen::kDetail.DrawUpTo(
      at, right,
      fmt::format(
          "{} · {}",
          texts.Format(Text::kTimePlayedFormat, FormatPlayTime(texts, game.playtime.seconds)),
          Capitalized(texts.Format(Text::kLastPlayedFormat, FormatDaysAgo(texts, last)))));
  if (!game.this_game) return;
  // badge includes the gap of 3, so taking off half a line gives the middle of the badge line: for
  // a height of 16 that is 3 + 16 - 8 = 11 below the detail line.
  at.y += pen::kDetail.Height() + badge - kBadge.Height() / 2;
  FillCircle(at + Scaled(4, 0), /*radius=*/4, color::kAccent);
  kBadge.DrawMiddle(at + Scaled(16, 0), texts[Text::kThisLauncher]);
}

void DrawRowContent(const App& app, const ProfileGame& game, const ImRect& row) {
  constexpr Pen kScore{{Font::kSemiBold, 16}, color::kTextSecondary};
  const float middle = row.GetCenter().y;
  DrawHorizontalRule(row.Min.x, row.Max.x, row.Max.y - LinePixels());
  const ImRect icon = SquareAt({row.Min.x + Scaled(kRowPadding), middle}, kIconSize);
  DrawGameIcon(app, game, icon);
  // At scale 1 the score starts 12 + 24 + 130 = 166 left of the buttons, the progress another 20 +
  // 230 = 250 further left, and the name must end 24 before that.
  const float score = row.Max.x - ButtonsWidth(app.texts) - Scaled(kRowPadding + 24 + kScoreWidth);
  kScore.DrawMiddle({score, middle},
                    kScore.Fit(GamerscoreText(game.totals()), Scaled(kScoreWidth)));
  const float progress = score - Scaled(20 + kProgressWidth);
  DrawProgress(app.texts, game, {progress, middle});
  DrawNameAndTimes(app.texts, game, {icon.Max.x + Scaled(20), middle}, progress - Scaled(24));
}

}  // namespace

void DrawProfileGames(App& app, Profiles& profiles, const ImRect& area) {
  if (profiles.games().empty()) {
    DrawWrappedText(pen::kBody.style, area.Min, area.GetWidth(), kBodyLineSpacing, pen::kBody.color,
                    app.texts[Text::kGamesAppearHint]);
    return;
  }
  DrawHorizontalRule(area.Min.x, area.Max.x, area.Min.y);
  // Starts one line lower, so that scrolled rows never cover the rule. The area reaches 16 further
  // right than the rows, which keep the width of area.
  BeginScrollArea("##profile_games",
                  {area.Min + ImVec2(0, LinePixels()), area.Max + Scaled(16, 0)});
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImRect row(origin, origin + ImVec2(area.GetWidth(), Scaled(kRowHeight)));
  for (size_t i = 0; i < profiles.games().size(); ++i, row.TranslateY(row.GetHeight())) {
    // Rows out of view skip the painting, but their buttons are still submitted, so that keyboard
    // and gamepad navigation can reach them.
    if (ImGui::IsRectVisible(row.Min, row.Max)) DrawRowContent(app, profiles.games()[i], row);
    ImGui::PushID(static_cast<int>(i));
    DrawButtons(app, profiles, i, {row.Max.x - Scaled(kRowPadding), row.GetCenter().y});
    ImGui::PopID();
  }
  // After the loop row lies just past the last game, so this is the size of all rows: 5 games give
  // a height of 520 at scale 1.
  ReserveScrollContent(origin, row.GetTR() - origin);
  EndScrollArea();
}

}  // namespace launcher
