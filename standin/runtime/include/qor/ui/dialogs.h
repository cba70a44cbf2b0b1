// The SDK's dialogs. Each is open for as long as it exists, and belongs to the UI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qor/cvar.h"
#include "qor/export.h"
#include "qor/system/achievement_manager.h"
#include "qor/ui/imgui_drawer.h"

namespace qor {
class LogCaptureSink;
class Runtime;
}  // namespace qor

namespace qor::ui {

struct FrameStats {
  double frame_time_ms = 0;
  uint64_t frame_count = 0;
};

// Figures about the running title.
class QOR_API DebugOverlayDialog : public ImGuiDialog {
 public:
  // The provider may be empty.
  DebugOverlayDialog(ImGuiDrawer* drawer, std::function<FrameStats()> provider)
      : ImGuiDialog(drawer), provider_(std::move(provider)) {}

  void SetStatsProvider(std::function<FrameStats()> provider) { provider_ = std::move(provider); }
  void OnDraw(ImGuiIO& io) override;

 private:
  std::function<FrameStats()> provider_;
};

// The most recent lines of the log.
class QOR_API ConsoleDialog : public ImGuiDialog {
 public:
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink)
      : ImGuiDialog(drawer), sink_(std::move(sink)) {}

  void OnDraw(ImGuiIO& io) override;

 private:
  std::shared_ptr<LogCaptureSink> sink_;
};

// Every flag, to look at and to change for this run. It names the file that keeps them for good.
class QOR_API SettingsDialog : public ImGuiDialog {
 public:
  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_file);

  void OnDraw(ImGuiIO& io) override;

 private:
  std::filesystem::path config_file_;
  std::vector<cvar::FlagEntry> flags_;
  char filter_[64] = {};
};

// The title's achievements, locked and unlocked.
class QOR_API AchievementsOverlayDialog : public ImGuiDialog {
 public:
  AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* /*immediate_drawer*/,
                            Runtime* /*runtime*/, const system::AchievementManager& achievements)
      : ImGuiDialog(drawer), achievements_(achievements) {}

  void OnDraw(ImGuiIO& io) override;

 private:
  const system::AchievementManager& achievements_;
};

// Tells the player of unlocks.
class QOR_API AchievementNotificationDialog : public ImGuiDialog {
 public:
  AchievementNotificationDialog(ImGuiDrawer* drawer, ImmediateDrawer* /*immediate_drawer*/,
                                Runtime* /*runtime*/)
      : ImGuiDialog(drawer) {}

  // From any thread.
  virtual void OnAchievementEvent(const system::AchievementEvent& event) = 0;
};

// Shows each unlock for a few seconds at the bottom of the window.
class QOR_API AchievementToastDialog : public AchievementNotificationDialog {
 public:
  using AchievementNotificationDialog::AchievementNotificationDialog;

  void OnAchievementEvent(const system::AchievementEvent& event) override;
  bool TakesInput() const override { return false; }
  void OnDraw(ImGuiIO& io) override;

 private:
  std::mutex mutex_;
  std::deque<system::AchievementInfo> queue_;
  // When the front of the queue was first drawn.
  std::optional<std::chrono::steady_clock::time_point> shown_since_;
};

}  // namespace qor::ui
