// The Achievements page: totals, filters, a grid of cards and the selected one's details.
#pragma once

#include <set>
#include <span>

#include "launcher/pages/achievements/achievements_feature.h"

namespace launcher {

class AchievementsPage final : public Feature {
 public:
  AchievementsPage(App& app, const AchievementsFeature& source);

 private:
  void Draw(const ImRect& page);
  void DrawGrid(const ImRect& area, std::span<const size_t> order);
  void HandleCard(size_t index, const ImRect& rect);
  void DrawCardContent(const Achievement& achievement, const ImRect& rect) const;
  void DrawDetailBar(const Achievement& achievement, const ImRect& rect) const;
  void SetHints(std::optional<Text> confirm);
  bool IsHidden(const Achievement& achievement) const;
  std::string_view TitleOf(const Achievement& achievement) const;
  std::string_view DescriptionOf(const Achievement& achievement) const;

  const AchievementList& list_;
  size_t filter_ = 0;
  size_t selected_ = 0;
  std::set<uint32_t> revealed_;  // Ids of secrets; never saved.
};

}  // namespace launcher
