// The Updates category: the installed version, one card for the check and the update with its one
// button, the two switches and the row that opens the release notes.

#include <cmath>

#include "common/identity.h"
#include "launcher/app/app.h"
#include "launcher/base/version.h"
#include "launcher/pages/settings/settings_page.h"
#include "launcher/pages/updates/updates_feature.h"
#include "launcher/pages/updates/updates_text.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

constexpr TextStyle kBigTitleStyle{Font::kTitleSemiBold, 30, 0.015f};
constexpr TextStyle kCardTitleStyle{Font::kSemiBold, 17};
constexpr TextStyle kSmallStyle{Font::kRegular, 14};
constexpr TextStyle kButtonStyle{Font::kTitleSemiBold, 24, 0.02f};
constexpr TextStyle kRowLabelStyle{Font::kMedium, 18};
constexpr TextStyle kRowValueStyle{Font::kSemiBold, 16};
constexpr float kSubtitleSpacing = 1.4f;
constexpr float kRowHeight = 52;
constexpr float kCardRounding = 14;
constexpr float kButtonRounding = 12;
constexpr float kButtonHeight = 60;
constexpr float kGlyphSize = 24;
constexpr float kIconSize = 22;
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
// ImU32 colours hold alpha in the top byte: 0xb3 is 179 of 255, about 70% opaque, and the
// outline's 0x2e about 18%.
constexpr ImU32 kCheckButtonFill = 0xb30c0a0a;
constexpr ImU32 kCheckButtonOutline = 0x2effffff;

struct CardContent {
  std::string title;
  std::string subtitle;
  IconId icon = IconId::kRefresh;
  bool spinner = false;
  ImU32 icon_color = color::kTextTertiary;
  ImU32 subtitle_color = color::kTextTertiary;
};

// One decimal, in units of 1024 * 1024 bytes: 1,572,864 bytes give "1.5".
std::string Megabytes(uint64_t bytes) {
  return fmt::format("{:.1f}", static_cast<double>(bytes) / kBytesPerMegabyte);
}

// A tag less its "v", as the player reads a version.
std::string_view ShownVersion(std::string_view tag) {
  // "v1.4.0" becomes "1.4.0", while a lone "v" stays, so the result is not empty. It is a view
  // into `tag` and must not outlive it.
  if (tag.size() > 1 && (tag[0] == 'v' || tag[0] == 'V')) tag.remove_prefix(1);
  return tag;
}

// The failure's cause in the player's language.
std::string FailureText(const Texts& texts, const UpdateStatus& status) {
  // The file failures put `detail` into their sentence. kOther, like a value without a case, falls
  // through to the updater's own message.
  switch (status.code) {
    case UpdateFailure::kFileInUse:
      return texts.Format(Text::kFileInUseFormat, status.detail);
    case UpdateFailure::kEarlierListUnreadable:
      return texts.Format(Text::kEarlierUpdateUnreadableFormat, status.detail);
    case UpdateFailure::kEarlierFileNotBack:
      return texts.Format(Text::kEarlierUpdateNotBackFormat, status.detail);
    case UpdateFailure::kChecksumMismatch:
      return texts[Text::kChecksumMismatch];
    case UpdateFailure::kNoChecksum:
      return texts[Text::kReleaseHasNoChecksum];
    case UpdateFailure::kOther:
      break;
  }
  return status.message;
}

// An empty result matters to DrawCard: it then reserves no space for a status and draws none.
// kInstalled shares the text of kInstalling, so the line stays the same until the restart that
// Poll requests.
std::string StatusLine(const Texts& texts, const UpdateStatus& status) {
  switch (status.state) {
    case UpdateState::kDownloading:
      return texts.Format(Text::kDownloadingFormat, Megabytes(status.bytes_done),
                          Megabytes(status.bytes_total));
    case UpdateState::kVerifying:
      return texts[Text::kVerifyingDownload];
    case UpdateState::kInstalling:
    case UpdateState::kInstalled:
      return texts[Text::kInstallingUpdate];
    case UpdateState::kFailed:
      return texts.Format(Text::kUpdateFailedFormat, FailureText(texts, status));
    case UpdateState::kIdle:
    case UpdateState::kCancelled:
      break;
  }
  return {};
}

// Angles are in radians. The arc spans 4.7 of the 6.28 in a circle, leaving about a quarter open,
// and its start moves on by 5 a second, one turn in about 1.26 seconds. The angle comes from
// ImGui's clock, so no state is kept between frames.
void DrawSpinnerArc(ImVec2 center) {
  constexpr float kArcLength = 4.7f;
  constexpr float kTurnsPerSecond = 5;
  const float start = kTurnsPerSecond * static_cast<float>(ImGui::GetTime());
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PathArcTo(center, Scaled(9), start, start + kArcLength, 32);
  list->PathStroke(color::kAccent, ImDrawFlags_None, Scaled(2.2f));
}

// A row under the card: its rectangle, hover and separator. Returns its state.
ItemState DrawRow(const char* id, const ImRect& rect) {
  // Comes first because the background depends on the state. Callers draw their labels after this
  // function returns, so that the fill lies beneath them. A focused row shows the highlight alone,
  // without hover fill or separator.
  const ItemState item = ItemBehavior(id, rect);
  if (item.focused) {
    DrawFocusHighlight(rect, 12);
  } else {
    if (item.hovered) FillRect(rect, WithAlpha(color::kWhite, 0.03f), 8);
    FillRect({{rect.Min.x + Scaled(20), rect.Max.y - LinePixels()}, rect.Max}, color::kHairline);
  }
  return item;
}

// A row with a switch; true when the option flipped.
bool SwitchRow(const char* id, const ImRect& rect, const char* label, bool* value,
               std::vector<ListRow>& navigation) {
  const ItemState item = DrawRow(id, rect);
  // Rows enter the list in the order they are drawn, which is the order UpdatesCategory hands to
  // NavigateList.
  navigation.push_back({ImGui::GetID(id), 0});
  const ImU32 label_color = item.focused ? color::kText : color::kTextSecondary;
  // The label starts 20 pixels in and gets the row's width less 112, so it ends at least 92 pixels
  // before the right edge and leaves that space to the switch.
  DrawText(kRowLabelStyle, {rect.Min.x + Scaled(20), rect.Min.y}, label_color,
           ElideText(kRowLabelStyle, label, rect.GetWidth() - Scaled(112)), rect.GetHeight());
  const ImVec2 switch_pos(rect.Max.x - Scaled(20 + kToggleSize.x), rect.GetCenter().y - Scaled(15));
  const ImRect hit = Grown({switch_pos, switch_pos + kToggleSize * UiScale()}, 8);
  // Only a test of position. It is combined with the item's own state below, so that the pointer
  // being there is not enough by itself.
  const bool on_switch = hit.Contains(ImGui::GetIO().MousePos);
  // Drawn before the value flips, so a press shows in the next frame.
  DrawToggleSwitch(switch_pos, *value, true, false, item.hovered && on_switch);
  // With the mouse, only a click on the switch or its margin counts; a click on the label does
  // nothing. A press by keyboard or controller counts for the whole row.
  if (!item.pressed || !(ActivatedWithoutMouse() || on_switch)) return false;
  *value = !*value;
  return true;
}

// The installed version and the last check. Returns the y below them.
float DrawVersionHeader(const Texts& texts, ImVec2 pos, float width, int64_t last_check) {
  float y = pos.y + Scaled(12);
  const float title_height = TextLineHeight(kBigTitleStyle);
  DrawIcon(IconId::kRefresh, {pos.x, y + (title_height - Scaled(kIconSize)) / 2}, kIconSize,
           color::kTextTertiary, 1.9f);
  DrawText(kBigTitleStyle, {pos.x + Scaled(38), y}, color::kText,
           ElideText(kBigTitleStyle, texts.Format(Text::kVersionFormat, common::kVersion),
                     width - Scaled(38)));
  y += title_height + Scaled(4);
  // A `last_check` of zero or less reads as "never".
  const std::string line = texts.Format(Text::kLauncherLastCheckFormat, kLauncherFileVersion,
                                        LastCheckText(texts, last_check));
  DrawText(kSmallStyle, {pos.x, y}, color::kTextTertiary, ElideText(kSmallStyle, line, width));
  return y + TextLineHeight(kSmallStyle) + Scaled(22);
}

// What the card says, first match winning.
CardContent CardFor(const Texts& texts, bool checking, const Release* newer,
                    const std::optional<UpdateCheck>& check) {
  // Comes before the stored result, which is still there during a repeated check and would
  // otherwise go on showing.
  if (checking) {
    return {texts[Text::kUpdateStatusChecking], texts[Text::kAskingReleaseServer], IconId::kRefresh,
            true, color::kAccent};
  }
  if (newer) {
    return {texts.Format(Text::kNewVersionAvailableFormat, ShownVersion(newer->tag)),
            texts.Format(Text::kPublishedFormat,
                         PublishedDateText(newer->published_at, texts.language()),
                         Megabytes(newer->asset_size)),
            IconId::kRefresh, false, color::kAccent};
  }
  // A failed check is still a stored check, so it must be sorted out before the "up to date" case
  // below, which would otherwise claim success.
  if (check && !check->ok) {
    return {texts[Text::kCouldNotCheck],
            check->rate_limited ? std::string(texts[Text::kUpdateRateLimited])
                                : texts.Format(Text::kUpdateCheckFailedFormat, check->error),
            IconId::kAlert,
            false,
            color::kRed,
            color::kRed};
  }
  if (check) {
    return {texts[Text::kAllUpToDate], texts[Text::kLatestVersion], IconId::kCheck, false,
            color::kGreen};
  }
  // No check has finished yet. The default members supply the refresh icon, no spinner and the
  // muted colours.
  return {texts[Text::kUpdatesTitle], texts[Text::kCheckOnStartHelp]};
}

struct CardButton {
  std::string label;
  bool update_mode = false;  // Install, rather than check.
  bool enabled = true;
};

// Returns the button's state.
ItemState DrawCardButton(const CardButton& button, const ImRect& rect) {
  // Receives `enabled` as well, so the item is registered in both cases and keeps its place. A
  // disabled button then returns early, without glyph, hover or focus ring.
  const ItemState item = ItemBehavior("##update_button", rect, button.enabled);
  if (!button.enabled) {
    FillRect(rect, color::kRaised, kButtonRounding);
    DrawCenteredText(kButtonStyle, rect, color::kTextMuted, button.label);
    return item;
  }
  if (button.update_mode) {
    FillRect(rect, BrightenIf(item.hovered, color::kAccent), kButtonRounding);
  } else {
    FillRect(rect, item.hovered ? WithAlpha(color::kWhite, 0.06f) : kCheckButtonFill,
             kButtonRounding);
    StrokeRect(rect, kCheckButtonOutline, kButtonRounding, 1);
  }
  const float glyph = Scaled(kGlyphSize);
  DrawGlyph(GlyphAction::kConfirm, {rect.Min.x + Scaled(18), rect.GetCenter().y - glyph / 2}, glyph,
            button.update_mode);
  // The label begins after 18 pixels, the glyph and 12 more. DrawCard adds up the same numbers for
  // the button's width, so change both together.
  DrawText(kButtonStyle,
           {rect.Min.x + Scaled(18 + 12) + GlyphWidth(GlyphAction::kConfirm, glyph), rect.Min.y},
           button.update_mode ? color::kOnAccent : color::kText, button.label, rect.GetHeight());
  if (item.focused) SetFocusRing(rect, kButtonRounding);
  return item;
}

// The status of a run under the card's content: a failure, or a line and a progress bar.
void DrawStatusLine(const UpdateStatus& status, const std::string& line, ImVec2 pos, float width) {
  // A failure may take several lines and has no bar. DrawCard measures it with the same width and
  // line spacing.
  if (status.state == UpdateState::kFailed) {
    DrawWrappedText(kSmallStyle, pos, width, kSubtitleSpacing, color::kRed, line);
    return;
  }
  DrawText(kSmallStyle, pos, color::kTextTertiary, ElideText(kSmallStyle, line, width));
  const float bar_top = pos.y + TextLineHeight(kSmallStyle) + Scaled(8);
  // A total of zero would divide by zero. Without a known total, and while verifying or
  // installing, the bar is full.
  const bool measured = status.state == UpdateState::kDownloading && status.bytes_total != 0;
  // 30 of 40 megabytes give 0.75. The result is capped at 1 below, in case more bytes arrive than
  // the total says.
  const double fraction =
      measured ? static_cast<double>(status.bytes_done) / static_cast<double>(status.bytes_total)
               : 1.0;
  DrawProgressBar({{pos.x, bar_top}, {pos.x + width, bar_top + Scaled(6)}},
                  static_cast<float>(std::min(fraction, 1.0)), color::kRaised, color::kAccent);
}

// The card: icon, title, subtitle, the button and a run's status. Returns the button's state and
// the card's bottom.
std::pair<ItemState, float> DrawCard(const CardContent& card, const CardButton& button,
                                     const UpdateStatus& status, const std::string& status_line,
                                     ImVec2 pos, float width) {
  const float button_width = Scaled(18) + GlyphWidth(GlyphAction::kConfirm, Scaled(kGlyphSize)) +
                             Scaled(12) + TextWidth(kButtonStyle, button.label) + Scaled(24);
  const float text_left = pos.x + Scaled(56);
  // 56 pixels on the left hold the icon. The 40 are 20 between text and button and 20 at the
  // card's right edge. A longer button label therefore narrows the text.
  const float text_width = width - Scaled(56) - button_width - Scaled(40);
  const float title_height = TextLineHeight(kCardTitleStyle);
  const float text_height =
      title_height + Scaled(4) +
      WrappedTextHeight(kSmallStyle, text_width, kSubtitleSpacing, card.subtitle);
  // At least the button's height, so that a short subtitle cannot make the card too low for it.
  // Text 44 high is centred in 60, 8 pixels down.
  const float content_height = std::max(Scaled(60), text_height);
  // Must agree with what DrawStatusLine draws: the wrapped failure, or one line, 8 of space and a
  // bar of 6. The 12 in both cases is the gap above the status.
  float status_height = 0;
  if (!status_line.empty()) {
    status_height =
        status.state == UpdateState::kFailed
            ? WrappedTextHeight(kSmallStyle, width - Scaled(40), kSubtitleSpacing, status_line) +
                  Scaled(12)
            : TextLineHeight(kSmallStyle) + Scaled(8 + 6 + 12);
  }

  // Everything is measured before this point because the background has to be drawn first, under
  // the text. The 40 are the margins of 20 above and below.
  const ImRect rect(pos, {pos.x + width, pos.y + Scaled(40) + content_height + status_height});
  FillRect(rect, color::kSurface, kCardRounding);
  StrokeRect(rect, color::kHairline, kCardRounding, 1);
  const float text_top = pos.y + Scaled(20) + (content_height - text_height) / 2;
  if (card.spinner) {
    // The spinner's centre matches the icon's: 20 pixels of margin plus half of 22 make 31.
    DrawSpinnerArc({pos.x + Scaled(31), text_top + title_height / 2});
  } else {
    DrawIcon(card.icon, {pos.x + Scaled(20), text_top + (title_height - Scaled(kIconSize)) / 2},
             kIconSize, card.icon_color, 2);
  }
  DrawText(kCardTitleStyle, {text_left, text_top}, color::kText,
           ElideText(kCardTitleStyle, card.title, text_width));
  DrawWrappedText(kSmallStyle, {text_left, text_top + title_height + Scaled(4)}, text_width,
                  kSubtitleSpacing, card.subtitle_color, card.subtitle);

  const ImVec2 button_pos(rect.Max.x - Scaled(20) - button_width,
                          pos.y + Scaled(20) + (content_height - Scaled(kButtonHeight)) / 2);
  const ItemState item = DrawCardButton(
      button, {button_pos, button_pos + ImVec2(button_width, Scaled(kButtonHeight))});
  if (!status_line.empty()) {
    // Starts at the top of the reserved space and adds the 12 of the gap, so the status ends 20
    // pixels above the card's bottom.
    DrawStatusLine(status, status_line,
                   {pos.x + Scaled(20), rect.Max.y - Scaled(20) - status_height + Scaled(12)},
                   width - Scaled(40));
  }
  return {item, rect.Max.y};
}

}  // namespace

// Draws from top to bottom, with `y` carrying the position on, and acts on presses in the same
// pass. `newer` points into `update_check_` and is looked up afresh in each call.
void UpdatesFeature::UpdatesCategory(const ImRect& area) {
  const Texts& texts = app_.texts;
  const float x = area.Min.x;
  const float width = area.GetWidth();
  float y = DrawVersionHeader(texts, area.Min, width, app_.options.last_update_check);

  const Release* newer = NewerRelease();
  // Label, mode and action all follow from `newer`. A failed check also fills `update_check_`, so
  // the label then offers to check again. The button is off while a check or an update runs, which
  // keeps a second run from starting here.
  const CardButton button{.label = newer           ? texts[Text::kUpdateButton]
                                   : update_check_ ? texts[Text::kCheckAgain]
                                                   : texts[Text::kCheckForUpdates],
                          .update_mode = newer != nullptr,
                          .enabled = !Checking() && !updater_.Busy()};
  const auto [pressed, card_bottom] =
      DrawCard(CardFor(texts, Checking(), newer, update_check_), button, status_,
               StatusLine(texts, status_), {x, y}, width);
  // Must be the id that DrawCardButton uses, or navigation would not reach the button.
  const ImGuiID button_id = ImGui::GetID("##update_button");
  // Enter presses the button while no item shows the focus, as the footer promises.
  const bool entered = button.enabled && !AnyPopupOpen() && EnterPressedWithoutRing();
  if (pressed.pressed || entered) {
    // `newer` can be dereferenced because `update_mode` is true only when it is not null.
    button.update_mode ? updater_.Start(*newer, app_.game_folder) : CheckForUpdatesNow();
  }
  y = card_bottom + Scaled(12);

  // The options and the notes.
  std::vector<ListRow> navigation = {{button_id, 0}};
  // Hands out the next 52-pixel strip and moves `y` below it, so the order of the calls is the
  // order on screen.
  const auto next_row = [&] {
    const ImRect row({x, y}, {x + width, y + Scaled(kRowHeight)});
    y = row.Max.y;
    return row;
  };
  bool changed = SwitchRow("##check_on_start", next_row(), texts[Text::kCheckOnStart],
                           &app_.options.check_updates, navigation);
  // `|=` calls SwitchRow in any case. With a short-circuiting `||`, the row would be missing from
  // the screen and from navigation in the frame where the first switch flips.
  changed |= SwitchRow("##beta_updates", next_row(), texts[Text::kBetaUpdates],
                       &app_.options.beta_updates, navigation);
  const ImRect notes_row = next_row();
  const ItemState notes = DrawRow("##release_notes", notes_row);
  navigation.push_back({ImGui::GetID("##release_notes"), 0});
  DrawText(kRowLabelStyle, {x + Scaled(20), notes_row.Min.y},
           notes.focused ? color::kText : color::kTextSecondary, texts[Text::kReleaseNotes],
           notes_row.GetHeight());
  const char* see_all = texts[Text::kSeeAll];
  DrawText(kRowValueStyle,
           {notes_row.Max.x - Scaled(20) - TextWidth(kRowValueStyle, see_all), notes_row.Min.y},
           color::kText, see_all, notes_row.GetHeight());

  app_.focus.page_first_item = button_id;
  // Only now, when the button and all three rows are in the list.
  app_.focus.NavigateList(navigation);
  // The Y action opens the notes wherever the focus is, but not through an open popup.
  if (notes.pressed || (!AnyPopupOpen() && ActionPressed(GlyphAction::kY))) OpenReleaseNotes();
  // One save covers both switches. A change of the beta option needs no new check: NewerRelease
  // reads it at every call and picks again from the stored releases.
  if (changed) app_.SaveOptions();

  app_.footer.SetHints({{GlyphAction::kConfirm, button.label},
                        {GlyphAction::kY, texts[Text::kReleaseNotes]},
                        {GlyphAction::kBack, texts[Text::kHintBack]}});
}

}  // namespace launcher
