#include "launcher/pages/profiles/profiles.h"

#include <algorithm>

#include "common/identity.h"
#include "launcher/base/folders.h"
#include "launcher/base/log.h"
#include "launcher/base/version.h"
#include "launcher/pages/play/play_feature.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/threads.h"

namespace launcher {
namespace {

using profile_store::kProfileFile;
using profile_store::kStoreFile;
using profile_store::MigrationKeep;

constexpr uint32_t kGameAccent = 0xC5DC3A;
constexpr const char* kGameSymbol =
    "<path d='M12 21c-4-4-8-9-8-13 0-3 4-5 8-5s8 2 8 5c0 4-4 9-8 13z'/>"
    "<path d='M13 6l-3 5h4l-3 5'/>";

std::string Tidied(std::string_view typed, size_t limit) {
  return profile_store::Utf8Prefix(profile_store::TrimSpaces(typed), limit);
}

}  // namespace

Profiles::Profiles(App& app, AchievementsFeature& achievements)
    : Feature(app), achievements_(achievements) {
  achievements.on_read = [this] { OnAchievementsRead(); };
}

void Profiles::OpenProfileStore() {
  store_ = profile_store::ReadProfileStore();
  const platform::Path user_data = ResolveUserDataFolder(app_.game_folder);
  if (profile_store::RemoveLeftovers(store_, user_data)) store_ = profile_store::ReadProfileStore();
  if (const auto folder = profile_store::MissingMigrationNote(user_data);
      folder && !store_.IsReadOnly()) {
    (void)profile_store::WriteMigrationNote(
        user_data, app_.texts.Format(Text::kSavesMovedFileFormat, platform::Utf8FromPath(*folder)));
  }
  TakeStore();
}

void Profiles::TakeStore() {
  if (!store_.unreadable.empty()) {
    LogLine("profiles: cannot be read: {}", store_.unreadable);
    ShowUnreadable(app_.texts.Format(Text::kProfilesUnreadableFormat, store_.unreadable));
  } else if (store_.read_only) {
    app_.notice = {app_.texts[Text::kProfilesFromNewerLauncher], /*warning=*/true};
  } else if (!store_.current_unreadable.empty()) {
    // The player chooses another profile, or mends this one; until then the game saves into none.
    LogLine("profiles: the current profile cannot be read: {}", store_.current_unreadable);
    ShowUnreadable(
        app_.texts.Format(Text::kCurrentProfileUnreadableFormat, store_.current_unreadable));
  } else if (current()) {
    RecordThisGame();
    CheckSavesMigration();
  } else {
    picker_mode_ = PickerMode::kFirstProfile;
  }
  LoadProfileGames();
}

bool Profiles::Unreadable() const {
  return !store_.unreadable.empty() || !store_.current_unreadable.empty();
}

void Profiles::ShowUnreadable(std::string text) {
  unreadable_notice_ = text;
  app_.notice = {std::move(text), /*warning=*/true};
}

void Profiles::ForgetUnreadable() {
  store_.current_unreadable.clear();
  if (app_.notice.text == unreadable_notice_) app_.notice = {};
  unreadable_notice_.clear();
}

bool Profiles::ReadStoreAgain() {
  return !Unreadable() || TakeFreshStore();
}

bool Profiles::FollowStore() {
  // What the opening could not decide for want of a profile that can be read, it decides now.
  profile_gone_ = false;
  if (Unreadable() || store_.read_only || !current()) return TakeFreshStore();
  const std::string shown = store_.current;
  store_ = profile_store::ReadProfileStore();
  if (Unreadable() || store_.read_only || !current()) {
    TakeStore();  // Says why, or asks for a profile.
    return !Unreadable();
  }
  if (store_.current != shown) {
    LogLine("profiles: read again; the current profile is {} now", store_.current);
    selected_id = store_.current;
    achievements_.LoadAchievements();
  }
  LoadProfileGames();
  return true;
}

bool Profiles::TakeFreshStore() {
  store_ = profile_store::ReadProfileStore();
  const bool readable = !Unreadable();
  if (readable) {
    LogLine("profiles: read again");
    ForgetUnreadable();
    selected_id = store_.current;
    achievements_.LoadAchievements();
  }
  TakeStore();
  return readable;
}

void Profiles::Poll() {
  // While the game runs nothing of the store is decided here: the game's end reads it again.
  if (!app_.game_running && std::exchange(profile_gone_, false)) TakeFreshStore();
  // What could not be read is read again whenever the player comes to choose a profile.
  const bool choosing = app_.page() == PageId::kProfiles;
  if (choosing && !was_choosing_) ReadStoreAgain();
  was_choosing_ = choosing;
  // While the store or the current profile cannot be read, the avatar still leads to the
  // profiles, where they are read again and the player can choose another.
  if (!current() && !Unreadable()) return app_.header.avatar.reset();
  app_.header.avatar =
      Header::Avatar{.draw =
                         [this](const ImRect& rect) {
                           DrawCurrentAvatar(rect.Min, Snap(rect.GetWidth() / UiScale()));
                         },
                     .open =
                         [this](bool focus_first_item) {
                           selected_id = store_.current;
                           app_.SetPage(PageId::kProfiles, focus_first_item);
                         }};
}

uint32_t Profiles::Level(const StoredProfile& profile) const {
  const auto found = read_.gamerscore_by_profile.find(profile.id);
  return LevelOf(found != read_.gamerscore_by_profile.end() ? found->second : 0);
}

const Texture& Profiles::AvatarTexture(const StoredProfile& profile) {
  const auto [entry, added] = avatar_textures_.try_emplace(profile.id);
  if (added && profile.avatar == kPhotoAvatar) {
    const auto photo = LoadImageWicFit(profile.folder / kAvatarFile, kPhotoSize);
    if (photo) entry->second = Texture(*photo);
  }
  return entry->second;
}

void Profiles::DrawAvatarOf(const StoredProfile& profile, ImVec2 pos, float size) {
  DrawAvatar(pos, size, profile.avatar, AvatarTexture(profile), profile.color);
}

void Profiles::DrawCurrentAvatar(ImVec2 pos, float size) {
  if (current()) return DrawAvatarOf(*current(), pos, size);
  static const Texture kNoPhoto;
  DrawAvatar(pos, size, profile_store::kDefaultAvatar, kNoPhoto, 0);
}

bool Profiles::Create(ProfileForm& form) {
  const std::string previous = store_.current;
  bool selected = false;
  if (store_.FindProfile(form.half_created_id)) {
    store_.current = form.half_created_id;
    selected = store_.WriteStoreFile(kLauncherFileVersion);
  } else {
    selected = store_.CreateProfile(form.name, profile_store::kDefaultAvatar, form.color,
                                    kLauncherFileVersion) != nullptr;
    if (store_.current != previous) form.half_created_id = store_.current;
  }
  if (!selected) {
    store_.current = previous;
    form.error = NotSaved(platform::Utf8FromPath(store_.root));
    return false;
  }
  ForgetUnreadable();
  // It is the current profile by now, also when its photo or motto could not be written.
  RecordThisGame();
  if (!WriteForm(*current(), form)) {
    // The form stays open with the error, and may be left as it is: the pages show the new
    // profile from now on.
    OnCurrentChanged();
    return false;
  }
  picker_mode_ = PickerMode::kNone;
  OnCurrentChanged();
  return true;
}

bool Profiles::Save(ProfileForm& form) {
  if (current()) return WriteForm(*current(), form);
  form.error = NotSaved(kProfileFile);
  return false;
}

bool Profiles::WriteForm(StoredProfile profile, ProfileForm& form) {
  const bool wants_photo = form.avatar == kPhotoAvatar;
  if (wants_photo && form.photo && !SaveAvatarPng(profile.folder / kAvatarFile, *form.photo)) {
    form.error = NotSaved(kAvatarFile);
    ReadAgainIfGone(profile.folder);
    return false;
  }
  const bool photo_lost = wants_photo && !form.photo && !AvatarTexture(profile);
  avatar_textures_.erase(profile.id);
  profile.name = Tidied(form.name, profile_store::kMaxNameLength);
  profile.motto = Tidied(form.motto, kMaxMottoLength);
  profile.avatar = photo_lost ? std::string(profile_store::kDefaultAvatar) : form.avatar;
  profile.color = form.color;
  if (Commit(std::move(profile))) return true;
  form.error = NotSaved(kProfileFile);
  return false;
}

bool Profiles::Delete(ProfileForm& form) {
  const std::string id = store_.current;
  const bool store_written =
      store_.DeleteProfile(id, kLauncherFileVersion, platform::NativeWindowOf(app_.window));
  if (store_.FindProfile(id)) {
    form.error = app_.texts[Text::kProfileNotDeleted];
    return false;
  }
  if (!store_written && current()) ShowNotSaved(*current(), kStoreFile);
  avatar_textures_.erase(id);
  achievements_.LoadAchievements();
  LoadProfileGames();
  return true;
}

void Profiles::SwitchProfile(std::string id) {
  ReadStoreAgain();
  const StoredProfile* chosen = store_.FindProfile(id);
  if (!chosen) return;
  // Only store.toml can say which profile is current, and whether a newer launcher wrote it.
  if (!store_.unreadable.empty()) {
    return app_.dialogs.ShowInfo(
        {.title = chosen->name,
         .body = app_.texts.Format(Text::kProfileNotChangedFormat, store_.unreadable)});
  }
  if (store_.IsReadOnly() || id == store_.current) return;
  const std::string previous = std::exchange(store_.current, id);
  if (!store_.WriteStoreFile(kLauncherFileVersion)) {
    store_.current = previous;
    return ShowNotSaved(*chosen, kStoreFile);
  }
  ForgetUnreadable();
  MarkCurrentUsed();
  app_.notice = {};
  OnCurrentChanged();
}

bool Profiles::IsPinned(ShowcaseKey key) const {
  return current() &&
         std::ranges::count(current()->showcase, std::optional(key), ShowcaseKey::Parse) > 0;
}

void Profiles::TogglePin(ShowcaseKey key) {
  if (!current()) return;
  StoredProfile profile = *current();
  const auto names_it = [&](const std::string& text) { return ShowcaseKey::Parse(text) == key; };
  if (std::erase_if(profile.showcase, names_it) == 0) profile.showcase.push_back(key.ToString());
  if (!Commit(profile)) ShowNotSaved(profile, kProfileFile);
}

bool Profiles::Commit(StoredProfile profile) {
  StoredProfile* kept = store_.FindProfile(profile.id);
  if (!kept) return false;
  if (!profile_store::WriteProfile(store_, profile)) {
    ReadAgainIfGone(profile.folder);
    return false;
  }
  *kept = std::move(profile);
  return true;
}

void Profiles::ReadAgainIfGone(const platform::Path& folder) {
  // Another launcher deleted it, or its folder was moved: the pages show what is there now, from
  // the next frame on, since the write may come from a page that is drawing the profile.
  if (platform::IsFolder(folder)) return;
  LogLine("profiles: {} is gone; read again", platform::Utf8FromPath(folder));
  profile_gone_ = true;
}

void Profiles::MarkCurrentUsed() {
  if (!current()) return;
  StoredProfile profile = *current();
  profile.last_used = platform::UnixNow();
  Commit(std::move(profile));
}

std::string Profiles::NotSaved(std::string_view what) const {
  return app_.texts.Format(Text::kProfileNotSavedFormat, what);
}

void Profiles::ShowNotSaved(const StoredProfile& profile, std::string_view what) {
  app_.dialogs.ShowInfo({.title = profile.name, .body = NotSaved(what)});
}

void Profiles::OnCurrentChanged() {
  selected_id = store_.current;
  // The first profile's saves move waits for its card: the question, or the notice of a move made
  // at once, would take the card's place before the player read the card's error.
  if (picker_mode_ != PickerMode::kFirstProfile) CheckSavesMigration();
  achievements_.LoadAchievements();
  LoadProfileGames();
}

void Profiles::CheckSavesMigration() {
  if (!current()) return;
  const platform::Path user_data = ResolveUserDataFolder(app_.game_folder);
  if (profile_store::ReadMigrationRecord(user_data, store_)) return;
  const auto files = profile_store::FindInstallationFiles(user_data);
  if (files.empty()) return;
  if (profile_store::ProfileHasInstallationFiles(user_data, *current(), files)) {
    picker_mode_ = PickerMode::kWhichSaves;
  } else {
    MigrateSaves(MigrationKeep::kKeepInstallation);
  }
}

void Profiles::MigrateSaves(MigrationKeep keep) {
  picker_mode_ = PickerMode::kNone;
  if (!current()) return;
  const Texts& texts = app_.texts;
  const platform::Path user_data = ResolveUserDataFolder(app_.game_folder);
  const auto result = profile_store::MigrateInstallation(
      user_data, profile_store::FindInstallationFiles(user_data), *current(), keep, store_,
      texts.Format(Text::kSavesMovedFileFormat, platform::Utf8FromPath(current()->folder)));
  if (result.ok) {
    LogLine("saves: moved into the profile ({} files)", result.files);
  } else {
    LogLine("saves: not moved: {}", result.message);
    ReadAgainIfGone(current()->folder);
  }
  app_.notice = {result.ok ? texts.Format(Text::kSavesMovedFormat, common::kGameName)
                           : texts.Format(Text::kSavesNotMovedFormat, result.message),
                 !result.ok};
  achievements_.LoadAchievements();
  LoadProfileGames();
}

void Profiles::RecordThisGame() {
  profile_store::GameEntry entry;
  entry.title_id = common::kTitleId;
  entry.name = common::kGameName;
  entry.accent = kGameAccent;
  entry.icon = kGameSymbol;
  entry.launcher = platform::ExecutablePath();
  entry.version = common::kVersion;
  entry.seen = platform::UnixNow();
  profile_store::WriteGameEntry(store_, entry);
  store_.CopyAchievementsInfo(common::kTitleId, AchievementsInfoFile(app_.game_folder));
}

void Profiles::OnAchievementsRead() {
  if (!current()) return;
  const std::vector<uint8_t>& picture = achievements_.title_image();
  if (!picture.empty()) store_.WriteGameIcon(common::kTitleId, picture);
  const bool listed = !games().empty() && games()[0].this_game && games()[0].title_achievements;
  if (store_.CopyAchievementsInfo(common::kTitleId, AchievementsInfoFile(app_.game_folder)) &&
      !listed) {
    LoadProfileGames();
  }
}

void Profiles::LoadProfileGames() {
  if (!current()) return;
  profile_games_task_.Start(std::bind_front(ReadProfileGames, store_, app_.texts.language()),
                            [this](ProfileGamesRead read) { TakeGames(std::move(read)); });
}

void Profiles::TakeGames(ProfileGamesRead read) {
  read_ = std::move(read);
  if (selected_profile_game >= games().size()) selected_profile_game = 0;
  auto* play = app_.Find<PlayFeature>();
  if (!play || games().empty() || !games()[0].this_game) return;
  play->content.last_played = games()[0].playtime.last;
  play->content.seconds_played = games()[0].playtime.seconds;
}

bool Profiles::PostponePlay(const std::string&) {
  if (picker_mode_ == PickerMode::kNone && !MayPlay()) return true;
  // A store read again just now may first ask which saves to keep.
  return picker_mode_ != PickerMode::kNone;
}

bool Profiles::MayPlay() {
  const bool chosen = std::exchange(play_without_profile_, false);
  // Another launcher may have switched or deleted the profile meanwhile: the game plays as the one
  // that the store names now.
  if (FollowStore() || chosen) return true;
  // The game then saves into the installation's own folder, which a migrated installation no
  // longer reads once the profile can be read again: the player decides before anything is earned.
  const std::string& what =
      store_.unreadable.empty() ? store_.current_unreadable : store_.unreadable;
  LogLine("Play: asked first, since the profile cannot be read: {}", what);
  app_.dialogs.ShowConfirm({.title = app_.texts[Text::kPlayWithoutProfileTitle],
                            .text = app_.texts.Format(Text::kPlayWithoutProfileFormat, what),
                            .action_label = app_.texts[Text::kPlayAnyway],
                            .action = [this] {
                              play_without_profile_ = true;
                              app_.request = AppRequest::kPlay;
                            }});
  return false;
}

void Profiles::OnGameStarted() {
  if (store_.IsReadOnly()) return;
  if (current()) MarkCurrentUsed();
  // The game chooses the folder that it saves into by the same rule.
  const auto profile = profile_store::InstallationProfile(ResolveUserDataFolder(app_.game_folder));
  if (profile) playtime_.emplace(profile->folder, platform::AwakeTime());
}

void Profiles::WhileGameRuns() {
  if (playtime_) playtime_->TickPlaytime(platform::AwakeTime());
}

void Profiles::OnCloseWhileGameRuns() {
  if (playtime_) playtime_->WriteSoFar(platform::AwakeTime());
}

void Profiles::OnGameExited() {
  if (playtime_) playtime_->StopPlaytime(platform::AwakeTime());
  playtime_.reset();
  // The pages show the profile that the store names now, as the next game will play as.
  FollowStore();
}

}  // namespace launcher
