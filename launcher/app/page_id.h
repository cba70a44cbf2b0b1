// The launcher's pages, and the tabs that they belong to.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "launcher/text/text_ids.h"

namespace launcher {

enum class PageId {
  kPlay,
  kDlc,
  kAchievements,
  kModsHighway,
  kModsGameplay,
  kModsStage,
  kModsSound,
  kModsTools,
  kModsPacks,
  kControls,
  kSettingsDisplay,
  kSettingsGraphics,
  kSettingsEffects,
  kSettingsAudio,
  kSettingsGame,
  kSettingsOnline,
  kSettingsUpdates,
  kProfiles,
  kProfile,
  kProfileGame,
  kProfileEdit,
};

inline constexpr size_t kPageCount = static_cast<size_t>(PageId::kProfileEdit) + 1;

struct Tab {
  Text label;
  PageId first_page;  // The one that the tab opens.
  PageId last_page;
};

// From left to right. The profile pages belong to none.
inline constexpr std::array<Tab, 6> kTabs = {{
    {Text::kTabPlay, PageId::kPlay, PageId::kPlay},
    {Text::kTabDlc, PageId::kDlc, PageId::kDlc},
    {Text::kTabAchievements, PageId::kAchievements, PageId::kAchievements},
    {Text::kTabMods, PageId::kModsHighway, PageId::kModsPacks},
    {Text::kTabControls, PageId::kControls, PageId::kControls},
    {Text::kTabSettings, PageId::kSettingsDisplay, PageId::kSettingsUpdates},
}};

// The page's place in kTabs.
std::optional<size_t> TabIndexOf(PageId page);

// The first page of the page's tab; a page without a tab is a group of its own.
PageId TabGroupOf(PageId page);

// Where the left (-1) or the right (+1) shoulder button leads.
PageId NeighbourTabPage(PageId page, int direction);

// For the log; never shown.
std::string_view PageName(PageId page);

}  // namespace launcher
