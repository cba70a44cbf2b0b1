// What the Achievements page and the profile pages draw alike.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "launcher/profiles/achievement_list.h"
#include "launcher/text/texts.h"
#include "launcher/ui/kit.h"
#include "launcher/ui/pen.h"

namespace launcher {

inline constexpr float kPageSideMargin = 56;
inline constexpr std::string_view kDotSeparator = " · ";

namespace pen {
inline constexpr Pen kPageTitle{{Font::kTitleSemiBold, 44, 0.015f}};
inline constexpr Pen kBody{{Font::kRegular, 15}, color::kTextTertiary};
inline constexpr Pen kDetail{{Font::kRegular, 14}, color::kTextTertiary};
inline constexpr Pen kNote{{Font::kRegular, 14}, color::kTextMuted};
inline constexpr Pen kSmallNote{{Font::kRegular, 13}, color::kTextMuted};
inline constexpr Pen kStrongNote{{Font::kSemiBold, 14}, color::kTextSecondary};
inline constexpr Pen kAchievementName{{Font::kSemiBold, 17}};
inline constexpr Pen kGamerscore{{Font::kTitleMedium, 20, 0.01f}, color::kTextSecondary};
}  // namespace pen

inline constexpr float kBodyLineSpacing = 1.5f;

// A square of `size` design pixels, by the middle of its left edge.
ImRect SquareAt(ImVec2 left_middle, float size);
void DrawHorizontalRule(float left, float right, float y);
void DrawVerticalRule(float x, float top, float bottom);
// Six design pixels high, by the middle of its left edge.
void DrawMeter(ImVec2 left_middle, float width, float fraction, ImU32 fill = color::kAccent);
// Tells a scroll area how large its content is.
void ReserveScrollContent(ImVec2 origin, ImVec2 size);
// The action was pressed, and no dialog lies over the page.
bool PageActionPressed(GlyphAction action);

// A hidden achievement shows "?", and one without a picture "G".
void DrawAchievementIcon(const Achievement& achievement, const ImRect& rect, bool hidden = false);
std::string GamerscoreText(int32_t points);
// "60 / 200 G".
std::string GamerscoreText(const AchievementTotals& totals);
// "Unlocked on <date>", or "Unlocked" when the date is unknown.
std::string UnlockedText(const Texts& texts, const Achievement& achievement);

struct TextTab {
  std::string label;
  std::optional<uint32_t> count = std::nullopt;
};

struct TextTabsStyle {
  float text_size;
  float height;
  float gap;
  Font count_font = Font::kSemiBold;
};

// Underlined tabs that only the mouse presses. Returns their left edge.
float DrawTextTabs(const char* id, ImVec2 right_middle, const TextTabsStyle& style,
                   std::span<const TextTab> tabs, size_t& selected);
// The same for the filters in `order`, which the X action also steps through.
float DrawFilterTabs(ImVec2 right_middle, const TextTabsStyle& style, const Texts& texts,
                     const AchievementTotals& totals, std::span<const AchievementFilter> order,
                     size_t& selected);

// Items drawn during its life are skipped by the keyboard and the controller.
class MouseOnlyScope {
 public:
  MouseOnlyScope() { ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true); }
  MouseOnlyScope(const MouseOnlyScope&) = delete;
  MouseOnlyScope& operator=(const MouseOnlyScope&) = delete;
  ~MouseOnlyScope() { ImGui::PopItemFlag(); }
};

}  // namespace launcher
