#pragma once

// The players' profiles, kept in one folder per user account that every launcher of the family
// shares. Get the record with ReadProfileStore(), keep it, and change it through its operations.
//
// Nothing in this library logs or throws: each operation reports by its result. A record has no
// lock, so one thread uses it at a time. Other programs may use the folder meanwhile; every file
// is replaced whole, and the last writer of a file wins.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_window.h"
#include "platform/paths.h"

namespace profile_store {

inline constexpr size_t kMaxNameLength = 15;  // Code points.
inline constexpr size_t kMaxShowcaseEntries = 3;
inline constexpr std::string_view kDefaultAvatar = "fox";
inline constexpr std::string_view kStoreFile = "store.toml";
// In each profile's folder.
inline constexpr std::string_view kProfileFile = "profile.toml";

struct StoredProfile {
  std::string id;  // The name of `folder`.
  std::string name;
  std::string motto;
  std::string avatar;  // "photo" for avatar.png in `folder`, or a built-in picture's key.
  int32_t color = 0;
  int64_t created = 0;    // Unix seconds.
  int64_t last_used = 0;  // Unix seconds.
  std::vector<std::string> showcase;
  platform::Path folder;
};

// Pointers to profiles stay valid until one is created or deleted. `writer_version` is the
// version of the calling launcher, which goes into store.toml.
struct ProfileStore {
  platform::Path root;     // Empty when the system has no folder for it.
  bool exists = false;     // store.toml was read, or a profile was created through this record.
  bool read_only = false;  // A newer launcher saved the store; every writer refuses.
  // Set when store.toml or the folder of the profiles is there but cannot be read: what failed,
  // with its path. Every writer refuses then too, since what could not be read may follow a newer
  // layout, and `read_only` is set. Reading the store again may mend it.
  std::string unreadable;
  // The id of the current profile. Empty while store.toml cannot be read: only the store file
  // names it, and a guess would show and save into another player's profile.
  std::string current;
  // Set when the current profile's profile.toml is there but cannot be read: `current` keeps its
  // id and CurrentProfile() is null, so that nothing is saved into a profile the player did not
  // choose. What failed, with its path.
  std::string current_unreadable;
  std::string writer;                   // As read from store.toml.
  std::vector<StoredProfile> profiles;  // Earliest created first.

  // What every writer asks, so that nothing written can undo what could not be read.
  bool IsReadOnly() const { return read_only || !unreadable.empty(); }
  bool IsWritable() const { return !IsReadOnly() && !root.empty(); }

  StoredProfile* FindProfile(std::string_view id);
  const StoredProfile* FindProfile(std::string_view id) const;
  StoredProfile* CurrentProfile() { return FindProfile(current); }
  const StoredProfile* CurrentProfile() const { return FindProfile(current); }

  // Call after changing `current`.
  bool WriteStoreFile(std::string_view writer_version) const;

  // Makes a profile, with its folder, and selects it. When only store.toml cannot be written the
  // result is null, but the profile is kept, on disk and as the current one of this record.
  StoredProfile* CreateProfile(std::string_view name, std::string_view avatar, int32_t color,
                               std::string_view writer_version);

  // Sends the profile's folder to the recycle bin; a question that this may ask opens over `owner`
  // (null for none). The last profile is never deleted.
  bool DeleteProfile(std::string_view id, std::string_view writer_version,
                     platform::NativeWindow owner);

  // Stores a game's picture, unless it holds these bytes already.
  bool WriteGameIcon(uint32_t title_id, std::span<const uint8_t> png) const;

  // Where the store keeps its copy of a game's achievement descriptions and pictures.
  platform::Path GameAchievementsFolder(uint32_t title_id) const;

  // Brings that copy up to date from `source`, an installation's `achievements` folder.
  bool CopyAchievementsInfo(uint32_t title_id, const platform::Path& source) const;
};

// $TREVIK_RECOMPS_DIR, or a folder in the user's application data. May be empty; is not created.
platform::Path ProfileStoreRoot();

// Reads everything afresh. What cannot be read is left out, and left alone on disk.
ProfileStore ReadProfileStore();

// Call after changing a profile's fields. Fails when the profile's folder is gone, as when another
// launcher deleted the profile: only CreateProfile makes a profile's folder.
bool WriteProfile(const ProfileStore& store, const StoredProfile& profile);

}  // namespace profile_store
