#include "launcher/pages/achievements/achievement_widgets.h"

#include <vector>

#include "launcher/text/time_text.h"

namespace launcher {
namespace {

// "Unlocked (%d)" gives "Unlocked".
std::string FilterTabLabel(std::string text) {
  constexpr std::string_view kCount = "(%d)";
  if (const size_t at = text.find(kCount); at != std::string::npos) text.erase(at, kCount.size());
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TextTab FilterTab(const Texts& texts, const AchievementTotals& totals, AchievementFilter filter) {
  if (filter == AchievementFilter::kAll) return {texts[Text::kFilterAll]};
  if (filter == AchievementFilter::kUnlocked) {
    return {FilterTabLabel(texts[Text::kUnlockedCountFormat]), totals.unlocked};
  }
  return {FilterTabLabel(texts[Text::kLockedCountFormat]), totals.count - totals.unlocked};
}

}  // namespace

ImRect SquareAt(ImVec2 left_middle, float size) {
  return {left_middle - Scaled(0, size / 2), left_middle + Scaled(size, size / 2)};
}

void DrawHorizontalRule(float left, float right, float y) {
  FillRect({left, y, right, y + LinePixels()}, color::kHairline);
}

void DrawVerticalRule(float x, float top, float bottom) {
  FillRect({x, top, x + LinePixels(), bottom}, color::kHairline);
}

void DrawMeter(ImVec2 left_middle, float width, float fraction, ImU32 fill) {
  DrawProgressBar({left_middle - Scaled(0, 3), left_middle + Scaled(width, 3)}, fraction,
                  color::kRaised, fill);
}

void ReserveScrollContent(ImVec2 origin, ImVec2 size) {
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(size);
}

bool PageActionPressed(GlyphAction action) {
  return !AnyPopupOpen() && ActionPressed(action);
}

void DrawAchievementIcon(const Achievement& achievement, const ImRect& rect, bool hidden) {
  constexpr float kRounding = 12;
  constexpr ImU32 kLockedTint = 0x73ffffff;
  if (!hidden && achievement.icon.Get()) {
    DrawImageRounded(achievement.icon.Get(), rect, kRounding,
                     achievement.IsUnlocked() ? color::kWhite : kLockedTint);
    return;
  }
  FillRect(rect, color::kRaised, kRounding);
  DrawCenteredText({Font::kTitleSemiBold, 26}, rect, color::kTextMuted, hidden ? "?" : "G");
}

std::string GamerscoreText(int32_t points) {
  return fmt::format("{} G", points);
}

std::string GamerscoreText(const AchievementTotals& totals) {
  return fmt::format("{} / {} G", totals.unlocked_gamerscore, totals.gamerscore);
}

std::string UnlockedText(const Texts& texts, const Achievement& achievement) {
  const std::optional<int64_t> time = achievement.UnlockedAt();
  const std::string date = time ? FormatDate(*time, texts.language()) : "";
  return date.empty() ? texts[Text::kUnlocked] : texts.Format(Text::kUnlockedOnFormat, date);
}

float DrawTextTabs(const char* id, ImVec2 right_middle, const TextTabsStyle& style,
                   std::span<const TextTab> tabs, size_t& selected) {
  constexpr float kCountGap = 6;
  constexpr float kUnderline = 3;
  const Pen label_pen{{Font::kSemiBold, style.text_size}};
  const Pen count_pen{{style.count_font, style.text_size}, color::kTextMuted};
  const MouseOnlyScope mouse_only;
  const float y = right_middle.y;
  float right = right_middle.x;
  for (size_t i = tabs.size(); i-- > 0;) {
    const TextTab& tab = tabs[i];
    float width = label_pen.Width(tab.label);
    if (tab.count) {
      width += Scaled(kCountGap) +
               count_pen.DrawMiddle({right, y}, std::to_string(*tab.count), kAlignRight);
    }
    const ImRect rect = Grown({right - width, y, right, y}, 0, style.height / 2);
    ImGui::PushID(static_cast<int>(i));
    const ItemState item = ItemBehavior(id, rect);
    ImGui::PopID();

    const ImU32 unselected = item.hovered ? color::kTextSecondary : color::kTextTertiary;
    label_pen.In(i == selected ? color::kText : unselected).DrawMiddle({rect.Min.x, y}, tab.label);
    if (i == selected) {
      FillRect({rect.GetBL() - Scaled(0, kUnderline), rect.Max}, color::kAccent, kUnderline,
               ImDrawFlags_RoundCornersTop);
    }
    if (item.pressed) selected = i;
    right = rect.Min.x - Scaled(style.gap);
  }
  return right + Scaled(style.gap);
}

float DrawFilterTabs(ImVec2 right_middle, const TextTabsStyle& style, const Texts& texts,
                     const AchievementTotals& totals, std::span<const AchievementFilter> order,
                     size_t& selected) {
  if (PageActionPressed(GlyphAction::kX)) selected = (selected + 1) % order.size();
  std::vector<TextTab> tabs;
  for (const AchievementFilter filter : order) tabs.push_back(FilterTab(texts, totals, filter));
  return DrawTextTabs("##filter", right_middle, style, tabs, selected);
}

}  // namespace launcher
