// The list of achievements, and the toast that announces one.
#include <imgui.h>

#include "qor/ui/dialogs.h"

namespace qor::ui {
namespace {

using system::AchievementInfo;

constexpr std::chrono::seconds kToastDuration(5);

// Leaves the cursor to the right of the icon, in a group that the caller ends.
void BeginBesideIcon(ImGuiDrawer& drawer, const AchievementInfo& achievement) {
  constexpr uint32_t kSize = system::kAchievementIconSize;
  constexpr ImVec4 kLockedTint(0.3f, 0.3f, 0.3f, 1);
  // GetPicture caches by name, so the list and the toast share a texture when they use the same
  // drawer. An icon that changes under the same id is not uploaded again.
  const ImTextureID icon = drawer.GetPicture("achievement " + std::to_string(achievement.id), kSize,
                                             kSize, achievement.icon.data());
  // The tint multiplies the picture's colors, so a locked icon appears at 30 percent brightness.
  ImGui::ImageWithBg(icon, {kSize, kSize}, {0, 0}, {1, 1}, {},
                     achievement.unlock_time != 0 ? ImVec4(1, 1, 1, 1) : kLockedTint);
  ImGui::SameLine();
  ImGui::BeginGroup();
  ImGui::Spacing();
}

// An unlock_time of 0 means locked. A locked achievement without the flag hides its label and both
// descriptions, but its darkened icon and its score still show.
void DrawRow(ImGuiDrawer& drawer, const AchievementInfo& achievement) {
  BeginBesideIcon(drawer, achievement);
  if (achievement.unlock_time != 0) {
    ImGui::TextColored(ImColor(drawer.style().accent_color), "%s", achievement.label.c_str());
    ImGui::TextWrapped("%s", achievement.description.c_str());
  } else if (achievement.flags & system::kAchievementShownWhileLocked) {
    ImGui::TextUnformatted(achievement.label.c_str());
    ImGui::TextWrapped("%s", achievement.unachieved_description.c_str());
  } else {
    ImGui::TextUnformatted("Secret achievement");
  }
  ImGui::TextDisabled("%u G", achievement.gamerscore);
  // Closes the group that BeginBesideIcon opened.
  ImGui::EndGroup();
}

}  // namespace

void AchievementsOverlayDialog::OnDraw(ImGuiIO& io) {
  constexpr ImVec2 kShareOfWindow(0.4f, 0.75f);
  // The pivot puts the window's center on the display's center. The condition applies this when
  // the window appears, so it can be moved while it stays open.
  ImGui::SetNextWindowPos(io.DisplaySize / 2, ImGuiCond_Appearing, {0.5f, 0.5f});
  ImGui::SetNextWindowSize(io.DisplaySize * kShareOfWindow, ImGuiCond_Appearing);
  if (ImGui::Begin("Achievements", nullptr, ImGuiWindowFlags_NoCollapse)) {
    // Fetched again for each frame, so a new unlock shows up at once, and the totals and the rows
    // come from the same snapshot.
    const std::vector<AchievementInfo> achievements = achievements_.ListAchievements();
    uint32_t unlocked = 0, score = 0, total_score = 0;
    for (const AchievementInfo& achievement : achievements) {
      total_score += achievement.gamerscore;
      if (achievement.unlock_time == 0) continue;
      ++unlocked;
      score += achievement.gamerscore;
    }
    // With scores of 10, 20 and 30 and the first two unlocked, this reads "2 of 3 unlocked, 30 of
    // 60 G".
    ImGui::Text("%u of %d unlocked, %u of %u G", unlocked, static_cast<int>(achievements.size()),
                score, total_score);
    ImGui::Separator();
    // The rows scroll in a child window, so the summary stays in sight. EndChild is due whatever
    // BeginChild returns.
    ImGui::BeginChild("list");
    for (const AchievementInfo& achievement : achievements) DrawRow(drawer(), achievement);
    ImGui::EndChild();
  }
  // ImGui wants End after Begin even when Begin returns false.
  ImGui::End();
}

void AchievementToastDialog::OnAchievementEvent(const system::AchievementEvent& event) {
  // The mutex lets events arrive on a thread other than the drawing one.
  const std::lock_guard lock(mutex_);
  queue_.push_back(event.achievement);
}

void AchievementToastDialog::OnDraw(ImGuiIO& io) {
  const std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // shown_since_ is set just while the front entry is on display, so there is an entry to pop
  // here. The next one starts its own five seconds in this same frame: two events queued together
  // show one after the other, for about ten seconds in all.
  if (shown_since_ && now - *shown_since_ > kToastDuration) {
    queue_.pop_front();
    shown_since_.reset();
  }
  if (queue_.empty()) return;
  if (!shown_since_) shown_since_ = now;

  constexpr ImVec2 kPlace(0.5f, 0.94f);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                      ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoFocusOnAppearing;
  // The pivot places the middle of the bottom edge, so a taller toast grows upwards. On a display
  // 1000 pixels high, the edge is at 940.
  ImGui::SetNextWindowPos(io.DisplaySize * kPlace, ImGuiCond_Always, {0.5f, 1});
  if (ImGui::Begin("Achievement toast", nullptr, kFlags)) {
    // The reference stays valid because the lock is held until the drawing is done.
    const AchievementInfo& achievement = queue_.front();
    BeginBesideIcon(drawer(), achievement);
    ImGui::TextColored(ImColor(drawer().style().accent_color), "Achievement unlocked");
    ImGui::Text("%s (%u G)", achievement.label.c_str(), achievement.gamerscore);
    ImGui::TextDisabled("%s", achievement.description.c_str());
    ImGui::EndGroup();
  }
  ImGui::End();
}

}  // namespace qor::ui
