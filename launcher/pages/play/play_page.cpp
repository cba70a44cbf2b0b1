/*
 * Draws the Play page in one pass and reports what was chosen on it. DrawPlayPage builds a
 * short-lived view whose parts are placed from the left margin and the top of the bottom bar. Each
 * control hands its press to On, which stores the action in the result, and the caller carries it
 * out. The play button's ID travels back in the same result.
 */
#include "launcher/pages/play/play_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/identity.h"
#include "launcher/options/launcher_options.h"
#include "launcher/text/time_text.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

using Action = PlayPageAction;

constexpr float kMargin = 56;
constexpr float kEdgeGap = 28;  // Above the notice and below the bar.
constexpr float kBarHeight = 44;
constexpr float kBarRounding = 12;

// In ImGui's default packing the bytes run alpha, blue, green, red, so 0xff1c1f3a is an opaque
// dark red. The bar's alpha of 0xed lets a little of the backdrop through.
constexpr ImU32 kWarningFill = 0xff1c1f3a;
constexpr ImU32 kGoodNewsFill = 0xff1f2817;
constexpr ImU32 kBarFill = 0xed151212;

constexpr TextStyle kPartStyle = {Font::kMedium, 15};
// DrawPart starts the text 42 from the left, which leaves 16 to its right. A change to one number
// needs the other.
constexpr float kPartPadding = 58;  // All of a part's width that is not its text.

// The title is owned because it may be formatted on the spot, while the link is only a view and
// its text must outlive the notice. An empty link means a notice without a button.
struct Notice {
  bool warning = false;
  std::string title;
  std::string_view link;
  Action link_action = Action::kNone;
};

// A part of the bar at the bottom.
struct PlayPart {
  IconId icon;
  std::string text;
  Action action = Action::kNone;
};

float PartWidth(const PlayPart& part) {
  return Scaled(kPartPadding) + TextWidth(kPartStyle, part.text);
}

// Turns "v1.2" into "1.2" and leaves "1.2" or a lone "v" as it is. The result points into the tag,
// so it must not outlive it.
std::string_view VersionOfTag(std::string_view tag) {
  const bool has_prefix = tag.size() >= 2 && (tag[0] == 'v' || tag[0] == 'V');
  return tag.substr(has_prefix ? 1 : 0);
}

// Keeps references to the texts and the content, so it must not outlive the call that made it.
class PlayPageView {
 public:
  PlayPageView(const ImRect& page, const Texts& texts, const PlayPageContent& content)
      : page_(page),
        texts_(texts),
        content_(content),
        left_(page.Min.x + Scaled(kMargin)),
        bar_top_(page.Max.y - Scaled(kEdgeGap + kBarHeight)) {}

  PlayPageResult Draw() {
    if (const auto notice = ChooseNotice()) DrawNotice(*notice);
    DrawTitle();
    const ImRect play = DrawPlayButton();
    const ButtonStyle quit = {.height = 48, .padding = 24};
    // The button is 48 high, so starting 24 above the play button's middle centres the two on one
    // line.
    const ImVec2 quit_pos = ImVec2(play.Max.x, play.GetCenter().y) + Scaled(18, -quit.height / 2);
    On(Button("##quit", quit_pos, quit, texts_[Text::kQuit]), Action::kQuit);
    if (!content_.newer_release_tag.empty()) DrawUpdateButton();
    DrawBar(BarParts());
    return result_;
  }

 private:
  // Without a press the earlier action stays; if two controls report one in the same frame, the
  // one drawn later wins.
  void On(bool pressed, Action action) {
    if (pressed) result_.action = action;
  }

  // The order is the priority, as one notice is shown at a time: an error exit hides the App's
  // notice, and that hides the news of an update.
  std::optional<Notice> ChooseNotice() const {
    if (content_.last_exit_code != 0) {
      return Notice{
          true,
          texts_.Format(Text::kGameClosedWithErrorFormat, FormatExitCode(content_.last_exit_code)),
          texts_[Text::kOpenLogsFolder], Action::kOpenLogs};
    }
    if (!content_.notice.empty()) {
      return Notice{content_.notice_is_warning, content_.notice};
    }
    if (content_.just_updated) {
      return Notice{false, texts_.Format(Text::kUpdatedToFormat, common::kVersion),
                    texts_[Text::kSeeWhatsNew], Action::kSeeWhatsNew};
    }
    return std::nullopt;
  }

  // As wide as the title's column, and as tall as its text needs: a notice names a file and what
  // the player can do, which takes more than one line in most languages.
  void DrawNotice(const Notice& notice) {
    constexpr float kRounding = 10;
    constexpr float kWidth = 620;
    constexpr float kOneLineHeight = 52;
    constexpr float kPadding = 16;  // Above and below the text.
    constexpr float kTextLeft = 48;
    constexpr float kTextRight = 20;
    constexpr float kLinkRight = 36;
    constexpr float kLinkGap = 24;
    constexpr float kLineSpacing = 1.4f;
    constexpr TextStyle kTitleStyle = {Font::kMedium, 14};
    constexpr TextStyle kLinkStyle = {Font::kSemiBold, 14};
    const ImVec2 corner = {left_, page_.Min.y + Scaled(kEdgeGap)};
    const ImVec2 link_size = MeasureText(kLinkStyle, notice.link);
    const float text_right =
        notice.link.empty() ? Scaled(kTextRight) : Scaled(kLinkRight + kLinkGap) + link_size.x;
    // At scale 1 the text gets 620 - 48 - 20 = 552 without a link, and 620 - 48 - 60 - 80 = 432
    // beside a link 80 wide. The height below is measured with this same width, so the box fits
    // the wrapped lines.
    const float text_width = Scaled(kWidth - kTextLeft) - text_right;
    const float text_height =
        WrappedTextHeight(kTitleStyle, text_width, kLineSpacing, notice.title);
    // Text 20 high gives 20 + 32 = 52, the least height; text 60 high makes the box 92.
    const float height = std::max(Scaled(kOneLineHeight), text_height + Scaled(2 * kPadding));
    const ImRect rect = {corner, corner + ImVec2(Scaled(kWidth), height)};
    const ImU32 accent = notice.warning ? color::kRed : color::kGreen;

    FillRect(rect, notice.warning ? kWarningFill : kGoodNewsFill, kRounding);
    StrokeRect(rect, WithAlpha(accent, 0.55f), kRounding);
    constexpr float kIconSize = 20;
    const ImVec2 icon_pos = {corner.x + Scaled(16), rect.GetCenter().y - Scaled(kIconSize / 2)};
    DrawIcon(notice.warning ? IconId::kAlert : IconId::kCheck, icon_pos, kIconSize, accent);
    const ImVec2 text_pos = {corner.x + Scaled(kTextLeft), rect.GetCenter().y - text_height / 2};
    DrawWrappedText(kTitleStyle, text_pos, text_width, kLineSpacing, color::kText, notice.title);
    if (notice.link.empty()) return;

    const ImVec2 link_pos = {rect.Max.x - Scaled(kLinkRight) - link_size.x,
                             rect.GetCenter().y - link_size.y / 2};
    On(LinkButton("notice", link_pos, notice.link, kLinkStyle.size), notice.link_action);
  }

  void DrawTitle() const {
    constexpr TextStyle kTitleStyle = {Font::kTitleBold, 120, 0.01f};
    const ImVec2 anchor = {left_, bar_top_};
    DrawText(kTitleStyle, anchor + Scaled(-4, -284), color::kText, ToUpperUtf8(common::kBandName),
             Scaled(kTitleStyle.size));
    DrawText({Font::kRegular, 18}, anchor + Scaled(0, -156), color::kTextSecondary,
             fmt::format("{} · {}", common::kFranchiseName, texts_[Text::kTagline]));
  }

  ImRect DrawPlayButton() {
    constexpr TextStyle kStyle = {Font::kTitleSemiBold, 28, 0.02f};
    constexpr float kHeight = 64;
    constexpr float kRounding = 14;
    constexpr float kGlyphSize = 28;
    const std::string_view label = texts_[Text::kTabPlay];
    // Measured upwards from the bar: the button starts 112 above it and, being 64 high, ends 48
    // above it.
    const ImVec2 corner = ImVec2(left_, bar_top_) + Scaled(2, -112);
    const ImVec2 glyph_pos = corner + Scaled(20, (kHeight - kGlyphSize) / 2);
    const float label_x = glyph_pos.x + GlyphWidth(GlyphAction::kConfirm, kGlyphSize) + Scaled(14);
    const ImRect rect = {
        corner, ImVec2(label_x + TextWidth(kStyle, label), corner.y) + Scaled(30, kHeight)};

    // The two ImGui calls that follow refer to the last item submitted, so they must come before
    // any other item.
    const ItemState item = ItemBehavior("##play", rect);
    ImGui::SetItemDefaultFocus();
    result_.play_button = ImGui::GetItemID();
    FillRect(rect, BrightenIf(item.hovered, color::kAccent), kRounding);
    DrawGlyph(GlyphAction::kConfirm, glyph_pos, kGlyphSize, /*on_accent=*/true);
    DrawText(kStyle, {label_x, corner.y}, color::kOnAccent, label, rect.GetHeight());
    if (item.focused) SetFocusRing(rect, kRounding);
    On(item.pressed, Action::kPlay);
    return rect;
  }

  void DrawUpdateButton() {
    constexpr TextStyle kStyle = {Font::kSemiBold, 15};
    const std::string text =
        texts_.Format(Text::kUpdateToFormat, VersionOfTag(content_.newer_release_tag));
    const float right = page_.Max.x - Scaled(kMargin);
    // The 86 beyond the text are 44 on its left for the refresh icon and 42 on its right for the
    // arrow.
    const ImRect rect = {right - TextWidth(kStyle, text) - Scaled(86), bar_top_, right,
                         bar_top_ + Scaled(kBarHeight)};

    const ItemState item = ItemBehavior("##update", rect);
    FillRect(rect, WithAlpha(color::kAccent, item.hovered ? 0.16f : 0.08f), kBarRounding);
    StrokeRect(rect, WithAlpha(color::kAccent, item.hovered ? 0.9f : 0.6f), kBarRounding);
    const float middle = rect.GetCenter().y;
    DrawCenteredIcon(IconId::kRefresh, {rect.Min.x + Scaled(25), middle}, 18, color::kAccent);
    DrawText(kStyle, rect.Min + Scaled(44, 0), color::kText, text, rect.GetHeight());
    DrawCenteredIcon(IconId::kArrowRight, {right - Scaled(24), middle}, 16, color::kTextSecondary);
    if (item.focused) SetFocusRing(rect, kBarRounding);

    // The key works without focus on the button, but not under an open popup, where it would act
    // on a page the player is not using.
    On(item.pressed || (!AnyPopupOpen() && ActionPressed(GlyphAction::kY)), Action::kUpdate);
  }

  std::string LastSessionText() const {
    // Zero stands for never played, and would otherwise be formatted as a date.
    if (content_.last_played == 0) return texts_[Text::kNotPlayedYet];
    return texts_.Format(Text::kLastSessionFormat, FormatDaysAgo(texts_, content_.last_played),
                         FormatPlayTime(texts_, content_.seconds_played));
  }

  std::string DisplayText() const {
    std::string text =
        fmt::format("{} × {}", content_.output_size.width, content_.output_size.height);
    if (content_.frame_rate == kUnlimitedFrameRate) {
      text += fmt::format(" · {}", texts_[Text::kUnlimited]);
    } else if (std::ranges::binary_search(FrameRateChoices(), content_.frame_rate)) {
      text += fmt::format(" · {} FPS", content_.frame_rate);
    }
    return text;
  }

  std::vector<PlayPart> BarParts() const {
    std::vector<PlayPart> parts = {{IconId::kClock, LastSessionText()}};
    // With no achievements known the part is dropped, rather than shown as none of none.
    if (content_.achievement_count > 0) {
      parts.push_back({IconId::kTrophy,
                       texts_.Format(Text::kAchievementCountFormat, content_.achievements_unlocked,
                                     content_.achievement_count),
                       Action::kOpenAchievements});
    }
    parts.push_back({IconId::kSliders, DisplayText(), Action::kOpenDisplaySettings});
    return parts;
  }

  void DrawBar(const std::vector<PlayPart>& parts) {
    constexpr float kInset = 4;
    const float bottom = bar_top_ + Scaled(kBarHeight);
    // The panel is drawn before the parts, so its width is summed first: parts of 150 and 200 give
    // 8 + 350 = 358 at scale 1.
    float width = Scaled(2 * kInset);
    for (const PlayPart& part : parts) width += PartWidth(part);
    DrawPanel({left_, bar_top_, left_ + width, bottom}, kBarFill, kBarRounding);

    float x = left_ + Scaled(kInset);
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) {
        FillRect({x, bar_top_ + Scaled(13), x + LinePixels(), bottom - Scaled(13)},
                 color::kHairline);
      }
      const ImRect rect = {x, bar_top_, x + PartWidth(parts[i]), bottom};
      // The parts share the ID "##part"; the index keeps them apart for ImGui.
      ImGui::PushID(static_cast<int>(i));
      DrawPart(parts[i], rect);
      ImGui::PopID();
      x = rect.Max.x;
    }
  }

  void DrawPart(const PlayPart& part, const ImRect& rect) {
    // A part without an action submits no item, so it takes neither hover nor focus.
    const ItemState item =
        part.action == Action::kNone ? ItemState() : ItemBehavior("##part", rect);
    DrawCenteredIcon(part.icon, {rect.Min.x + Scaled(25), rect.GetCenter().y}, 18,
                     color::kTextMuted, 1.75f);
    DrawText(kPartStyle, rect.Min + Scaled(42, 0),
             item.hovered ? color::kText : color::kTextSecondary, part.text, rect.GetHeight());
    // Drawn 4 inside the part, so the ring stays within the bar.
    if (item.focused) SetFocusRing(Grown(rect, -4), 8);
    On(item.pressed, part.action);
  }

  const ImRect page_;
  const Texts& texts_;
  const PlayPageContent& content_;
  const float left_;
  const float bar_top_;
  PlayPageResult result_;
};

}  // namespace

PlayPageResult DrawPlayPage(const ImRect& page, const Texts& texts,
                            const PlayPageContent& content) {
  return PlayPageView(page, texts, content).Draw();
}

// Small codes stay decimal, as 3 gives "3". Above 65535 they turn to eight hex digits, the usual
// way to write Windows status codes: 3221225477 becomes 0xC0000005.
std::string FormatExitCode(uint32_t code) {
  return code <= UINT16_MAX ? fmt::format("{}", code) : fmt::format("0x{:08X}", code);
}

}  // namespace launcher
