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

std::string Megabytes(uint64_t bytes) {
  return fmt::format("{:.1f}", static_cast<double>(bytes) / kBytesPerMegabyte);
}

// A tag less its "v", as the player reads a version.
std::string_view ShownVersion(std::string_view tag) {
  if (tag.size() > 1 && (tag[0] == 'v' || tag[0] == 'V')) tag.remove_prefix(1);
  return tag;
}

// The failure's cause in the player's language.
std::string FailureText(const Texts& texts, const UpdateStatus& status) {
  switch (status.code) {
    case UpdateFailure::kFileInUse:
      return texts.Format(Text::kFileInUseFormat, status.detail);
    case UpdateFailure::kChecksumMismatch:
      return texts[Text::kChecksumMismatch];
    case UpdateFailure::kNoChecksum:
      return texts[Text::kReleaseHasNoChecksum];
    case UpdateFailure::kOther:
      break;
  }
  return status.message;
}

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
  navigation.push_back({ImGui::GetID(id), 0});
  const ImU32 label_color = item.focused ? color::kText : color::kTextSecondary;
  DrawText(kRowLabelStyle, {rect.Min.x + Scaled(20), rect.Min.y}, label_color,
           ElideText(kRowLabelStyle, label, rect.GetWidth() - Scaled(112)), rect.GetHeight());
  const ImVec2 switch_pos(rect.Max.x - Scaled(20 + kToggleSize.x), rect.GetCenter().y - Scaled(15));
  const ImRect hit = Grown({switch_pos, switch_pos + kToggleSize * UiScale()}, 8);
  const bool on_switch = hit.Contains(ImGui::GetIO().MousePos);
  DrawToggleSwitch(switch_pos, *value, true, false, item.hovered && on_switch);
  if (!item.pressed || !(ActivatedWithoutMouse() || on_switch)) return false;
  *value = !*value;
  return true;
}

}  // namespace

void UpdatesFeature::DrawCategory(const ImRect& area) {
  const Texts& texts = app_.texts;
  const float x = area.Min.x;
  const float width = area.GetWidth();
  float y = area.Min.y + Scaled(12);

  // The installed version and the last check.
  const float title_height = TextLineHeight(kBigTitleStyle);
  DrawIcon(IconId::kRefresh, {x, y + (title_height - Scaled(kIconSize)) / 2}, kIconSize,
           color::kTextTertiary, 1.9f);
  DrawText(kBigTitleStyle, {x + Scaled(38), y}, color::kText,
           ElideText(kBigTitleStyle, texts.Format(Text::kVersionFormat, common::kVersion),
                     width - Scaled(38)));
  y += title_height + Scaled(4);
  DrawText(kSmallStyle, {x, y}, color::kTextTertiary,
           ElideText(kSmallStyle,
                     texts.Format(Text::kLauncherLastCheckFormat, kLauncherFileVersion,
                                  LastCheckText(texts, app_.options.last_update_check)),
                     width));
  y += TextLineHeight(kSmallStyle) + Scaled(22);

  // The card's content.
  const Release* newer = NewerRelease();
  CardContent card;
  if (Checking()) {
    card = {texts[Text::kUpdateStatusChecking], texts[Text::kAskingReleaseServer],
            IconId::kRefresh, true, color::kAccent};
  } else if (newer) {
    card = {texts.Format(Text::kNewVersionAvailableFormat, ShownVersion(newer->tag)),
            texts.Format(Text::kPublishedFormat, PublishedDateText(newer->published_at, texts.language()),
                         Megabytes(newer->asset_size)),
            IconId::kRefresh, false, color::kAccent};
  } else if (check_ && !check_->ok) {
    card = {texts[Text::kCouldNotCheck],
            check_->rate_limited ? std::string(texts[Text::kUpdateRateLimited])
                                 : texts.Format(Text::kUpdateCheckFailedFormat, check_->error),
            IconId::kAlert, false, color::kRed, color::kRed};
  } else if (check_) {
    card = {texts[Text::kAllUpToDate], texts[Text::kLatestVersion], IconId::kCheck, false,
            color::kGreen};
  } else {
    card = {texts[Text::kUpdatesTitle], texts[Text::kCheckOnStartHelp]};
  }

  const bool busy = update_.Busy();
  const bool update_mode = newer != nullptr;
  const char* label = update_mode ? texts[Text::kUpdateButton]
                      : check_    ? texts[Text::kCheckAgain]
                                  : texts[Text::kCheckForUpdates];
  const bool enabled = !Checking() && !busy;
  const std::string status_line = StatusLine(texts, status_);
  const bool failed = status_.state == UpdateState::kFailed;

  // The card's geometry.
  const float button_width = Scaled(18) + GlyphWidth(GlyphAction::kConfirm, Scaled(kGlyphSize)) +
                             Scaled(12) + TextWidth(kButtonStyle, label) + Scaled(24);
  const float text_left = x + Scaled(56);
  const float text_width = width - Scaled(56) - button_width - Scaled(40);
  const float card_title_height = TextLineHeight(kCardTitleStyle);
  const float subtitle_height =
      WrappedTextHeight(kSmallStyle, text_width, kSubtitleSpacing, card.subtitle);
  const float text_height = card_title_height + Scaled(4) + subtitle_height;
  const float content_height = std::max(Scaled(60), text_height);
  float status_height = 0;
  if (!status_line.empty()) {
    status_height = failed ? WrappedTextHeight(kSmallStyle, width - Scaled(40), kSubtitleSpacing,
                                               status_line) + Scaled(12)
                           : TextLineHeight(kSmallStyle) + Scaled(8 + 6 + 12);
  }
  const ImRect card_rect({x, y}, {x + width, y + Scaled(40) + content_height + status_height});
  FillRect(card_rect, color::kSurface, kCardRounding);
  StrokeRect(card_rect, color::kHairline, kCardRounding, 1);
  const float text_top = y + Scaled(20) + (content_height - text_height) / 2;

  if (card.spinner) {
    DrawSpinnerArc({x + Scaled(31), text_top + card_title_height / 2});
  } else {
    DrawIcon(card.icon, {x + Scaled(20), text_top + (card_title_height - Scaled(kIconSize)) / 2},
             kIconSize, card.icon_color, 2);
  }
  DrawText(kCardTitleStyle, {text_left, text_top}, color::kText,
           ElideText(kCardTitleStyle, card.title, text_width));
  DrawWrappedText(kSmallStyle, {text_left, text_top + card_title_height + Scaled(4)}, text_width,
                  kSubtitleSpacing, card.subtitle_color, card.subtitle);

  // The button: update, or check (again).
  const ImVec2 button_pos(card_rect.Max.x - Scaled(20) - button_width,
                          y + Scaled(20) + (content_height - Scaled(kButtonHeight)) / 2);
  const ImRect button(button_pos, button_pos + ImVec2(button_width, Scaled(kButtonHeight)));
  const ItemState pressed = ItemBehavior("##update_button", button, enabled);
  const ImGuiID button_id = ImGui::GetID("##update_button");
  if (!enabled) {
    FillRect(button, color::kRaised, kButtonRounding);
    DrawCenteredText(kButtonStyle, button, color::kTextMuted, label);
  } else {
    if (update_mode) {
      FillRect(button, BrightenIf(pressed.hovered, color::kAccent), kButtonRounding);
    } else {
      FillRect(button, pressed.hovered ? WithAlpha(color::kWhite, 0.06f) : kCheckButtonFill,
               kButtonRounding);
      StrokeRect(button, kCheckButtonOutline, kButtonRounding, 1);
    }
    const float middle = button.GetCenter().y;
    DrawGlyph(GlyphAction::kConfirm, {button.Min.x + Scaled(18), middle - Scaled(kGlyphSize) / 2},
              Scaled(kGlyphSize), update_mode);
    DrawText(kButtonStyle,
             {button.Min.x + Scaled(18 + 12) + GlyphWidth(GlyphAction::kConfirm, Scaled(kGlyphSize)),
              button.Min.y},
             update_mode ? color::kOnAccent : color::kText, label, button.GetHeight());
  }
  if (pressed.focused) SetFocusRing(button, kButtonRounding);
  // Enter presses the button while no item shows the focus, as the footer promises.
  const bool entered = enabled && !AnyPopupOpen() && EnterPressedWithoutRing();
  if (pressed.pressed || entered) {
    update_mode ? update_.Start(*newer, app_.game_folder) : CheckNow();
  }

  // The status of a run.
  if (!status_line.empty()) {
    const float line_top = card_rect.Max.y - Scaled(20) - status_height + Scaled(12);
    if (failed) {
      DrawWrappedText(kSmallStyle, {x + Scaled(20), line_top}, width - Scaled(40),
                      kSubtitleSpacing, color::kRed, status_line);
    } else {
      DrawText(kSmallStyle, {x + Scaled(20), line_top}, color::kTextTertiary,
               ElideText(kSmallStyle, status_line, width - Scaled(40)));
      const float bar_top = line_top + TextLineHeight(kSmallStyle) + Scaled(8);
      const bool measured = status_.state == UpdateState::kDownloading && status_.bytes_total != 0;
      const float fraction =
          measured ? static_cast<float>(static_cast<double>(status_.bytes_done) /
                                        static_cast<double>(status_.bytes_total))
                   : 1.f;
      DrawProgressBar({{x + Scaled(20), bar_top}, {x + width - Scaled(20), bar_top + Scaled(6)}},
                      std::min(fraction, 1.f), color::kRaised, color::kAccent);
    }
  }
  y = card_rect.Max.y + Scaled(12);

  // The options and the notes.
  std::vector<ListRow> navigation = {{button_id, 0}};
  const auto next_row = [&] {
    const ImRect row({x, y}, {x + width, y + Scaled(kRowHeight)});
    y = row.Max.y;
    return row;
  };
  bool changed = SwitchRow("##check_on_start", next_row(), texts[Text::kCheckOnStart],
                           &app_.options.check_updates, navigation);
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

  app_.focus.first_item = button_id;
  app_.focus.NavigateList(navigation);
  const bool takes_keys = !AnyPopupOpen();
  if (notes.pressed || (takes_keys && ActionPressed(GlyphAction::kY))) OpenReleaseNotes();
  if (changed) app_.SaveOptions();

  app_.footer.SetHints({{GlyphAction::kConfirm, texts[Text::kHintSelect]},
                        {GlyphAction::kY, texts[Text::kReleaseNotes]},
                        {GlyphAction::kBack, texts[Text::kHintBack]}});
}

}  // namespace launcher
