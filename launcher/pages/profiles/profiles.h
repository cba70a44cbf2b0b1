// The launcher's copy of the profile store, every change that the pages make to it, and the current
// profile's games. The copy changes only as far as the disk did: the game reads the files.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "launcher/pages/achievements/achievements_feature.h"
#include "launcher/pages/profiles/profile_form.h"
#include "launcher/profiles/playtime_counter.h"
#include "launcher/profiles/profile_games.h"
#include "launcher/profiles/showcase.h"
#include "src/profile_store/migration.h"

namespace launcher {

using profile_store::StoredProfile;

class Profiles final : public Feature {
 public:
  // What the player must answer before playing.
  enum class PickerMode { kNone, kFirstProfile, kWhichSaves };
  enum class Section { kSummary, kGames };

  Profiles(App& app, AchievementsFeature& achievements);

  const profile_store::ProfileStore& store() const { return store_; }
  const StoredProfile* current() const { return store_.CurrentProfile(); }
  const std::vector<ProfileGame>& games() const { return read_.games; }
  const ProfileStats& stats() const { return read_.stats; }
  PickerMode picker_mode() const { return picker_mode_; }
  // Whether store.toml, the folder of the profiles or the current profile could not be read.
  bool Unreadable() const;
  uint32_t Level(const StoredProfile& profile) const;
  const Texture& AvatarTexture(const StoredProfile& profile);
  void DrawAvatarOf(const StoredProfile& profile, ImVec2 pos, float size);
  // The placeholder while the current profile cannot be read.
  void DrawCurrentAvatar(ImVec2 pos, float size);

  // When these fail, `form.error` says why. The last two concern the current profile.
  bool Create(ProfileForm& form);
  bool Save(ProfileForm& form);
  bool Delete(ProfileForm& form);

  // Says so in a dialog when it cannot.
  void SwitchProfile(std::string id);
  bool IsPinned(ShowcaseKey key) const;
  void TogglePin(ShowcaseKey key);
  void MigrateSaves(profile_store::MigrationKeep keep);

  void OnPagesOpened() override { OpenProfileStore(); }
  void Poll() override;
  void OnLanguageChanged() override { LoadProfileGames(); }
  bool PostponePlay(const std::string& game_arguments) override;
  void OnGameStarted() override;
  void WhileGameRuns() override;
  void OnCloseWhileGameRuns() override;
  void OnGameExited() override;

  // Where the pages are; each sets these for the next.
  std::string selected_id;
  Section section = Section::kSummary;
  size_t selected_profile_game = 0;

 private:
  void OpenProfileStore();
  // Tells the player what of it cannot be read, or goes on as far as it allows.
  void TakeStore();
  void ShowUnreadable(std::string text);
  // Once the current profile is one that can be read.
  void ForgetUnreadable();
  // Reads the store again while some of it could not be read; true when all of it now can.
  bool ReadStoreAgain();
  // Reads the store again, as another launcher may have changed it, and shows the current profile
  // that it names; true when all of it can be read.
  bool FollowStore();
  // Takes the store as it is on disk now; true when all of it can be read.
  bool TakeFreshStore();
  // Reads the store again before a game. True when the game saves into the profile shown, or the
  // player chose to play without it; otherwise asks the player first.
  bool MayPlay();
  void RecordThisGame();
  void OnAchievementsRead();
  void OnCurrentChanged();
  void CheckSavesMigration();
  void LoadProfileGames();
  void TakeGames(ProfileGamesRead read);
  void MarkCurrentUsed();
  // Writes the profile, and only then takes it into the copy.
  bool Commit(StoredProfile profile);
  // After a write into a profile's folder failed: reads the store again at the next Poll when
  // the folder is gone.
  void ReadAgainIfGone(const platform::Path& folder);
  bool WriteForm(StoredProfile profile, ProfileForm& form);
  std::string NotSaved(std::string_view what) const;
  void ShowNotSaved(const StoredProfile& profile, std::string_view what);

  AchievementsFeature& achievements_;
  profile_store::ProfileStore store_;
  PickerMode picker_mode_ = PickerMode::kNone;
  std::string unreadable_notice_;      // The notice that says so, while it is shown.
  bool was_choosing_ = false;          // The Profiles page was open in the frame before.
  bool profile_gone_ = false;          // A write found a profile's folder gone.
  bool play_without_profile_ = false;  // The player answered so, for the next start.
  ProfileGamesRead read_;
  std::map<std::string, Texture> avatar_textures_;
  std::optional<PlaytimeCounter> playtime_;
  Task<ProfileGamesRead> profile_games_task_{app_.tasks, TaskSlot::kProfileGames};
};

}  // namespace launcher
