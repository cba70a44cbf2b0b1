/*
 * Reads the achievements and title picture in a task and shares the result with the rest of the
 * launcher. LoadAchievements starts Read, which works only on its arguments and touches no member;
 * Take then stores the outcome in this object, updates the header and the Play page, and calls
 * on_read last, so listeners see the new state.
 */
#include "launcher/pages/achievements/achievements_feature.h"

#include "launcher/pages/play/play_feature.h"

namespace launcher {

void AchievementsFeature::LoadAchievements() {
  // A game that has no picture is run for one only once.
  const bool need_picture = !std::exchange(achievements_requested_, true);
  achievements_task_.Start(
      std::bind_front(Read, app_.game_folder, app_.texts.language(), need_picture),
      [this](AchievementsRead read) { Take(std::move(read)); });
}

void AchievementsFeature::OnLanguageChanged() {
  // The list is read for one language. Before the first request there is nothing to replace, and
  // LoadAchievements asks for the language itself.
  if (achievements_requested_) LoadAchievements();
}

AchievementsFeature::AchievementsRead AchievementsFeature::Read(const platform::Path& folder,
                                                                Language language,
                                                                bool need_picture) {
  const auto read_files = [&] {
    return AchievementsRead{ReadTitleAchievements(folder, language), LoadTitleImage(folder)};
  };
  AchievementsRead read = read_files();
  // A missing list calls for a write at every reading, a missing picture only when need_picture is
  // set. If the write fails, whatever the first pass found is still returned.
  const bool missing = !read.list || (need_picture && !read.title);
  if (missing && WriteAchievementsCache(folder)) return read_files();
  return read;
}

void AchievementsFeature::Take(AchievementsRead read) {
  // A reading that failed this time leaves the list that was read before.
  if (read.list) list_ = std::move(*read.list);
  if (read.title) {
    // The header's texture is made once and then kept, while the encoded bytes are replaced by
    // each picture read.
    if (!app_.header.title_texture) app_.header.title_texture = Texture(read.title->picture);
    title_image_ = std::move(read.title->encoded);
  }
  if (auto* play = app_.Find<PlayFeature>()) {
    // Taken from list_ and not from the reading, so a failed reading keeps the earlier counts.
    play->content.achievements_unlocked = static_cast<int>(list_.totals.unlocked);
    play->content.achievement_count = static_cast<int>(list_.totals.count);
  }
  if (on_read) on_read();
}

}  // namespace launcher
