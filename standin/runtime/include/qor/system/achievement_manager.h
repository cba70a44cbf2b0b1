// The title's achievements and which of them the player has unlocked. The kernel state owns the
// manager; any thread may use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qor/export.h"

namespace qor::system {

// Set in an achievement's flags when it is no secret.
inline constexpr uint32_t kAchievementShownWhileLocked = 8;
inline constexpr uint32_t kAchievementIconSize = 64;

struct AchievementInfo {
  uint32_t id = 0;
  uint32_t gamerscore = 0;
  uint32_t flags = 0;
  std::string label;
  std::string description;
  std::string unachieved_description;
  std::vector<uint8_t> icon;  // RGBA, kAchievementIconSize pixels square.
  uint64_t unlock_time = 0;   // In 100 ns units since 1601; 0 while locked.
};

struct AchievementEvent {
  AchievementInfo achievement;  // Just unlocked.
};

class QOR_API AchievementManager {
 public:
  using NotificationCallback = std::function<void(const AchievementEvent&)>;

  // Takes the title's achievements and reads their unlocks from `unlock_file`.
  void Load(std::vector<AchievementInfo> achievements, std::filesystem::path unlock_file);

  std::vector<AchievementInfo> ListAchievements() const;
  // Records the unlock and notifies; false for an unknown id and one already unlocked.
  bool Unlock(uint32_t id);

  // The callback runs on the unlocking thread and must not call the manager.
  uint64_t RegisterNotificationCallback(NotificationCallback callback);
  void UnregisterCallback(uint64_t id);

 private:
  mutable std::mutex mutex_;
  std::vector<AchievementInfo> achievements_;
  std::filesystem::path unlock_file_;
  std::map<uint64_t, NotificationCallback> callbacks_;
  uint64_t last_callback_id_ = 0;
};

}  // namespace qor::system
