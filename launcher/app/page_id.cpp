/*
 * Answers questions about a page from its place in PageId: its tab comes from the range test
 * against kTabs, and its log name from an index.
 */
#include "launcher/app/page_id.h"

namespace launcher {
namespace {

// Indexed by PageId's value, so the order must match the enum's. A missing entry compiles and
// leaves an empty name at the end.
constexpr std::array<std::string_view, kPageCount> kPageNames = {
    "Play",
    "DLC",
    "Achievements",
    "Mods: Highway",
    "Mods: Gameplay",
    "Mods: Stage",
    "Mods: Sound",
    "Mods: Tools",
    "Mods: Packs",
    "Controls",
    "Settings: Display",
    "Settings: Graphics",
    "Settings: Effects",
    "Settings: Audio",
    "Settings: Game",
    "Settings: Online",
    "Settings: Updates",
    "Profiles",
    "Profile",
    "Profile: a game",
    "Profile: edit",
};

}  // namespace

std::optional<size_t> TabIndexOf(PageId page) {
  for (size_t i = 0; i < kTabs.size(); ++i) {
    if (page >= kTabs[i].first_page && page <= kTabs[i].last_page) return i;
  }
  return std::nullopt;
}

PageId TabGroupOf(PageId page) {
  const std::optional<size_t> tab = TabIndexOf(page);
  return tab ? kTabs[*tab].first_page : page;
}

PageId NeighbourTabPage(PageId page, int direction) {
  const std::optional<size_t> tab = TabIndexOf(page);
  if (!tab) return (direction > 0 ? kTabs.front() : kTabs.back()).first_page;
  // Adding the size keeps a step left from Play in range: (0 + 6 - 1) % 6 = 5, Settings.
  return kTabs[(*tab + kTabs.size() + direction) % kTabs.size()].first_page;
}

std::string_view PageName(PageId page) {
  const auto index = static_cast<size_t>(page);
  return index < kPageCount ? kPageNames[index] : "?";
}

}  // namespace launcher
