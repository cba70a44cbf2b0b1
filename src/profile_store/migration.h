#pragma once

// The one-time copy of an installation's saves, settings and achievements into a profile. The
// installation's own files are only read. The record that marks it as migrated is written last, so
// after any failure the game keeps using them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/profile_store/installation.h"
#include "src/profile_store/profile_store.h"

namespace profile_store {

// Which side wins where the profile already holds a game's saves or settings. Achievements are
// always merged.
enum class MigrationKeep {
  kKeepInstallation,  // The profile's folder moves to the store's backups.
  kKeepProfile,
};

struct MigrationResult {
  bool ok = false;
  int32_t files = 0;    // Written into the profile.
  std::string message;  // What failed, with its path.
};

// Whether the player has to be asked for a MigrationKeep: only about folders that the profile held
// before this installation's migration into it first began, since whatever came later is a copy of
// ours.
bool ProfileHasInstallationFiles(const platform::Path& user_data, const StoredProfile& profile,
                                 const InstallationFiles& files);

// `note`, unless empty, is left for the player as "SAVES MOVED.txt" in `user_data`.
MigrationResult MigrateInstallation(const platform::Path& user_data, const InstallationFiles& files,
                                    const StoredProfile& profile, MigrationKeep keep,
                                    const ProfileStore& store, std::string_view note);

// The note for the player, "SAVES MOVED.txt" in `user_data`.
[[nodiscard]] bool WriteMigrationNote(const platform::Path& user_data, std::string_view note);

// When the migration record says that a note was due and there is none, as after a kill between
// the two: the profile folder that the record names, for the note's text.
std::optional<platform::Path> MissingMigrationNote(const platform::Path& user_data);

// Where a folder's copy lies until it is whole and checked.
platform::Path MigrationStagingFolder(const platform::Path& target);

// Removes what a program of ours killed halfway through a write left: temporary files of the store
// and of this installation, and the profile's copies cut short. Only names of our own go. A profile
// folder that a deletion left under another name is put back: true then, and the store must be read
// again.
[[nodiscard]] bool RemoveLeftovers(const ProfileStore& store, const platform::Path& user_data);

}  // namespace profile_store
