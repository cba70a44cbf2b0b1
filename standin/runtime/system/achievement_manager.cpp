/*
 * Holds the running title's achievements in memory and lets one be unlocked once. Load merges the
 * definitions with the unlocks saved on disk, and Unlock stamps the time, saves it and tells the
 * registered callbacks. An unlock_time of 0 means locked throughout. The list, the file's path and
 * the callbacks are shared between threads under mutex_.
 */
#include "qor/system/achievement_manager.h"

#include <algorithm>

#include "platform/threads.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/system/achievement_files.h"

namespace qor::system {

void AchievementManager::Load(std::vector<AchievementInfo> achievements,
                              std::filesystem::path unlock_file) {
  std::map<uint32_t, uint64_t> unlocks = ReadUnlocks(unlock_file);
  // operator[] gives 0 for an id that the file lacks, which marks it as locked.
  for (AchievementInfo& achievement : achievements)
    achievement.unlock_time = unlocks[achievement.id];
  const std::lock_guard lock(mutex_);
  achievements_ = std::move(achievements);
  unlock_file_ = std::move(unlock_file);
}

std::vector<AchievementInfo> AchievementManager::ListAchievements() const {
  const std::lock_guard lock(mutex_);
  return achievements_;
}

bool AchievementManager::Unlock(uint32_t id) {
  const std::lock_guard lock(mutex_);
  const auto achievement = std::ranges::find(achievements_, id, &AchievementInfo::id);
  if (achievement == achievements_.end() || achievement->unlock_time != 0) return false;

  achievement->unlock_time = platform::CurrentFileTime();
  // A failed save is logged and no more: the achievement stays unlocked in memory and the
  // callbacks still hear of it.
  if (const auto error = RecordUnlock(unlock_file_, id, achievement->unlock_time)) {
    QOR_LOG_ERROR("The unlock cannot be saved in {}: {}", platform::Utf8FromPath(unlock_file_),
                  error.message());
  }
  QOR_LOG_INFO("Achievement unlocked: {} ({} G)", achievement->label, achievement->gamerscore);
  // Runs with mutex_ held, so calls from other threads wait until the callbacks are done.
  for (const auto& [callback_id, callback] : callbacks_) callback({*achievement});
  return true;
}

uint64_t AchievementManager::RegisterNotificationCallback(NotificationCallback callback) {
  const std::lock_guard lock(mutex_);
  callbacks_[++last_callback_id_] = std::move(callback);
  return last_callback_id_;
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  const std::lock_guard lock(mutex_);
  callbacks_.erase(id);
}

}  // namespace qor::system
