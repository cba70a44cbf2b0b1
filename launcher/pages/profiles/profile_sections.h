// The two sections of the Profile page. Both need a current profile, and keep nothing.
#pragma once

#include "launcher/pages/profiles/profiles.h"

namespace launcher {

// Totals, this week's play time, the latest unlocks and the showcase.
void ProfileSummary(App& app, Profiles& profiles, const ImRect& area);
struct StatBarEntry {
  IconId icon;
  std::string text;
};

// The totals along the top of the summary. The streak is the current one only.
std::vector<StatBarEntry> StatBarEntries(const Texts& texts, const ProfileStats& stats);

// A row for each game of the store.
void DrawProfileGames(App& app, Profiles& profiles, const ImRect& area);

inline constexpr GlyphButtonStyle kOutlinedButton{
    .kind = ButtonKind::kSecondary, .glyph = GlyphAction::kX, .height = 44, .padding = 20};

inline std::string Capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] += 'A' - 'a';
  return text;
}

}  // namespace launcher
