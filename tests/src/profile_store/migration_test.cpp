/*
 * Checks how an installation's saves, settings and achievement unlocks are moved into a player's
 * profile, and what is left when that is cut short. Most tests write both sides as small files,
 * migrate, and compare whole folder trees, so a stray or missing file fails them too. Two files in
 * the installation carry the state between runs: profile_migration_start.toml records what the
 * profile held as its own, and profile_migration.toml that a migration was finished. Later tests
 * cover the clean-up at the next start and the comparison of a copy with its source.
 */
#include <gmock/gmock.h>

#include "platform/file_faults.h"
#include "src/profile_store/folder_copy.h"
#include "tests/src/profile_store/store_fixture.h"

namespace profile_store {
namespace {

using test::ReadFile;
using test::ReadTree;
using test::WriteFile;

// Gives the backups in the order in which the folder lists them, or none when there is no such
// folder. One test below relies on that order being oldest first.
std::vector<platform::Path> Backups(const platform::Path& root) {
  std::vector<platform::Path> folders;
  for (const auto& entry : platform::ListFolder(root / "backups").value_or({})) {
    folders.push_back(root / "backups" / entry.name);
  }
  return folders;
}

TEST_F(MigrationTest, KeepingTheInstallationBacksUpReplacesAndMerges) {
  WriteFile(user_data_ / "4856000A/profile/User/63E83FFF", "installed settings");
  // The two unlock files are merged per achievement. The earlier time wins and 0 counts as no time
  // known: 50 beats 60, 80 beats 90, and 20 and 70 each beat a 0. Number 5 is kept though the
  // installation lacks it, and number 10, which has no time at all, is written with 0.
  WriteFile(
      user_data_ / "achievements/4856000A.toml",
      "unlocked = {1.filetime = 50, 2.filetime = 0, 3.filetime = 70, 4.filetime = 90, 10 = {}}");
  WriteFile(profile_ / "achievements/4856000A.toml",
            "unlocked = {1.filetime = 60, 2.filetime = 20, 3.filetime = 0, 4.filetime = 80, "
            "5.filetime = 1}");
  WriteFile(profile_ / kSaves / "old.sav", "old band");
  // Taken before the migration, to show at the end that nothing of the installation was changed or
  // removed.
  const Tree installation = ReadTree(user_data_);
  EXPECT_FALSE(InstallationProfile(user_data_));
  EXPECT_TRUE(AsksWhichToKeep());

  const MigrationResult result = Migrate(MigrationKeep::kKeepInstallation, "Moved.\r\n");
  ASSERT_TRUE(result.ok) << result.message;
  // One save, one settings file and the merged unlock file.
  EXPECT_EQ(result.files, 3);
  EXPECT_EQ(ReadTree(profile_ / kSaves), ReadTree(user_data_ / kSaves));
  EXPECT_EQ(ReadFile(profile_ / "4856000A/profile/63E83FFF"), "installed settings");
  EXPECT_EQ(ReadFile(profile_ / "achievements/4856000A.toml"),
            "# Achievement unlock state - managed by Qorlith runtime\n\n"
            "[unlocked.1]\nfiletime = 50\n\n[unlocked.2]\nfiletime = 20\n\n"
            "[unlocked.3]\nfiletime = 70\n\n[unlocked.4]\nfiletime = 80\n\n"
            "[unlocked.5]\nfiletime = 1\n\n[unlocked.10]\nfiletime = 0\n\n");

  const auto backups = Backups(root_);
  ASSERT_EQ(backups.size(), 1u);
  // The name is the date and time to the second, followed by the profile's folder name.
  EXPECT_THAT(platform::Utf8FromPath(backups[0].filename()),
              testing::MatchesRegex("20......-...... A"));
  // Only the replaced saves are backed up. The profile had no settings to lose, and its unlocks
  // are merged instead of replaced.
  EXPECT_EQ(ReadTree(backups[0]), (Tree{{"B13EBABEBABEBABE/4856000A/old.sav", "old band"}}));

  // Each file that the migration added is checked and taken out of the tree, until what remains
  // must equal the installation as it was.
  Tree after = ReadTree(user_data_);
  EXPECT_EQ(after.extract("SAVES MOVED.txt").mapped(), "\xEF\xBB\xBFMoved.\r\n");
  EXPECT_THAT(after["profile_migration_start.toml"],
              testing::EndsWith("copy.\n\n[profiles.\"A\"]\nown = []\n"))
      << "the profile's saves are in the backup, and ours in their place";
  after.erase("profile_migration_start.toml");
  EXPECT_THAT(after.extract("profile_migration.toml").mapped(),
              testing::AllOf(testing::HasSubstr("as they were.\nprofile = \"A\"\nfolder = \""),
                             testing::EndsWith("\nfiles = 3\nnote = true\n")));
  EXPECT_EQ(after, installation);
  EXPECT_EQ(InstallationProfile(user_data_).value().name, "Ann");
}

TEST_F(MigrationTest, KeepingTheProfileFillsOnlyWhatItLacks) {
  WriteFile(user_data_ / "4856000A/profile/User/63E83FFF", "installed settings");
  WriteFile(profile_ / kSaves / "old.sav", "old band");
  EXPECT_TRUE(Migrate(MigrationKeep::kKeepProfile).ok);
  // A game's save folder is kept or replaced as a whole: the installation's saves are not mixed in
  // beside the profile's.
  EXPECT_EQ(ReadTree(profile_ / kSaves), (Tree{{"old.sav", "old band"}}));
  EXPECT_EQ(ReadFile(profile_ / "4856000A/profile/63E83FFF"), "installed settings");
  EXPECT_FALSE(platform::Exists(root_ / "backups"));
  EXPECT_FALSE(platform::Exists(user_data_ / "SAVES MOVED.txt"));
}

TEST_F(MigrationTest, BackupsInQuickSuccessionDoNotOverwriteEachOther) {
  // Three migrations in a row can fall within one second, where the time in the backup's name does
  // not tell them apart. Each version must still be found in a folder of its own, listed in the
  // order of the migrations.
  for (const char* version : {"1", "2", "3"}) {
    WriteFile(profile_ / kSaves / "old.sav", version);
    ASSERT_TRUE(Migrate().ok);
  }
  std::string versions;
  for (const auto& backup : Backups(root_)) versions += ReadFile(backup / kSaves / "old.sav");
  EXPECT_EQ(versions, "123");
}

TEST_F(MigrationTest, AFailedBackupLeavesTheProfileAlone) {
  WriteFile(profile_ / kSaves / "old.sav", "old band");
  // A plain file under the name of the backup folder keeps the folder from being made. The
  // profile's saves may be replaced only after their backup succeeded, so the migration has to
  // stop at the first file to back up.
  WriteFile(root_ / "backups", "a file in the way");
  ExpectStoppedAt(Migrate(), profile_ / kSaves / "old.sav");
  EXPECT_EQ(ReadTree(profile_ / kSaves), (Tree{{"old.sav", "old band"}}));
}

TEST_F(MigrationTest, ADamagedUnlockFileOnEitherSideStopsIt) {
  const platform::Path ours = user_data_ / "achievements/4856000A.toml";
  const platform::Path theirs = profile_ / "achievements/4856000A.toml";
  for (const platform::Path& damaged : {ours, theirs}) {
    WriteFile(ours, "unlocked.1.filetime = 5");
    WriteFile(theirs, "unlocked.2.filetime = 6");
    // Overwrites one of the two files just written with broken TOML, the installation's in the
    // first round and the profile's in the second.
    WriteFile(damaged, "[unlocked.");
    const std::string before = ReadFile(theirs);
    ExpectStoppedAt(Migrate(), damaged);
    // Merging starts only once both files could be read. Taking a damaged file for an empty one
    // would lose the unlocks it held.
    EXPECT_EQ(ReadFile(theirs), before);
  }
}

TEST_F(MigrationTest, AMigratedInstallationFollowsTheCurrentProfileWhileItsOwnExists) {
  ASSERT_TRUE(Migrate().ok);
  AddProfile("B", "name = 'Bo'");
  WriteFile(root_ / "store.toml", "current = 'B'");
  // The profile that was migrated into still exists, so the installation uses the store's current
  // one, B, although its saves went to A.
  EXPECT_EQ(InstallationProfile(user_data_).value().folder, root_ / "profiles/B");
  // The platform's file calls return an error, so false means that the removal worked.
  ASSERT_FALSE(platform::RemoveTree(profile_));
  // Now the saves that were migrated are gone, and the installation must not carry on with B as if
  // they were there.
  EXPECT_FALSE(InstallationProfile(user_data_));
}

// With store.toml unreadable the store's current profile is a guess, which may be another player's.
TEST_F(MigrationTest, AStoreFileThatCannotBeReadKeepsTheInstallationsOwnFolder) {
  ASSERT_TRUE(Migrate().ok);
  AddProfile("B", "name = 'Bo'");
  (void)platform::Remove(root_ / "store.toml");
  // A folder under the file's name makes reading it fail whatever rights the tests run with.
  ASSERT_FALSE(platform::CreateFolders(root_ / "store.toml"));
  EXPECT_FALSE(InstallationProfile(user_data_));
}

// A copy cut short must never stand under the save's own name, nor be taken for the profile's.
TEST_F(MigrationTest, AStoppedCopyIsNeitherTheProfilesSaveNorAQuestion) {
  WriteFile(user_data_ / "4856000A/profile/User/63E83FFF", "installed settings");
  const platform::Path staging = MigrationStagingFolder(profile_ / kSaves);
  WriteFile(staging / "slot/band.sav", "inst");  // What a kill during the copy leaves.
  // The half copy lies under its staging name, so the profile still counts as holding no saves and
  // there is nothing to choose between.
  EXPECT_FALSE(AsksWhichToKeep());

  // A failure at each file operation in turn, each followed by a run that goes through.
  for (uint64_t operation = 1;; ++operation) {
    // Store and installation are read before the fault is armed, so that the count covers the
    // migration's own file operations and nothing else.
    const ProfileStore store = ReadProfileStore();
    const InstallationFiles found = FindInstallationFiles(user_data_);
    platform::ArmFileFault(operation, platform::FileFault::kFail);
    const MigrationResult failed = MigrateInstallation(
        user_data_, found, store.profiles[0], MigrationKeep::kKeepInstallation, store, "Moved.");
    // A run that ends before reaching the chosen operation shows that every earlier one has had
    // its turn, which ends the loop.
    const bool hit = platform::CountedFileOperations() >= operation;
    // The fault has to be off before the checks, which use the file system themselves.
    platform::ArmFileFault(0, platform::FileFault::kFail);
    if (!hit) break;
    EXPECT_FALSE(AsksWhichToKeep()) << operation;
    for (const auto& [folder, source] : {std::pair{"B13EBABEBABEBABE/4856000A", kSaves},
                                         {"4856000A/profile", "4856000A/profile/User"}}) {
      const platform::Path copy = profile_ / folder;
      const Tree copied = platform::Exists(copy) ? ReadTree(copy) : Tree{};
      // Each folder is either absent or complete, because a copy gets its final name only by a
      // rename once it is whole.
      EXPECT_TRUE(copied.empty() || copied == ReadTree(user_data_ / source))
          << folder << " after a failure at operation " << operation;
    }
    if (failed.ok) continue;  // Only the note, or a flush after the rename, failed.
    // Keeping the profile's is the stricter choice here: a partial copy mistaken for the profile's
    // own would be kept, and the trees below would differ.
    const MigrationResult again = Migrate(MigrationKeep::kKeepProfile);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_FALSE(platform::Exists(staging)) << operation;
    EXPECT_EQ(ReadTree(profile_ / kSaves), ReadTree(user_data_ / kSaves));
    EXPECT_EQ(ReadTree(profile_ / "4856000A/profile"),
              ReadTree(user_data_ / "4856000A/profile/User"));
    // Takes away what the run copied and its record, so that the next operation fails in a
    // migration that again has everything to do. The start record stays, and is removed after the
    // loop.
    ASSERT_FALSE(platform::RemoveTree(profile_ / "B13EBABEBABEBABE"));
    ASSERT_FALSE(platform::RemoveTree(profile_ / "4856000A"));
    ASSERT_FALSE(platform::Remove(user_data_ / "profile_migration.toml"));
  }

  // Without the record of what the profile held, as a launcher before it left a migration: a whole
  // folder in place asks nothing, any other is taken for the profile's.
  ASSERT_FALSE(platform::Remove(user_data_ / "profile_migration_start.toml"));
  // The text is shorter than the installation's, as in a copy that was cut short. Without the
  // start record it cannot be told from a save of the player's, so the question has to be asked.
  WriteFile(profile_ / kSaves / "slot/band.sav", "installed");
  EXPECT_TRUE(AsksWhichToKeep());
  WriteFile(profile_ / kSaves / "slot/band.sav", "installed band");
  EXPECT_FALSE(AsksWhichToKeep());
  const MigrationResult result = Migrate(MigrationKeep::kKeepProfile);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.files, 2);
}

// Between a migration that stopped and the next one the player plays on from the installation. Our
// copy in the profile is then neither asked about nor kept: only what the profile held before.
TEST_F(MigrationTest, AStoppedMigrationsCopyIsRenewedAndNeverTakenForTheProfiles) {
  const platform::Path unlocks = user_data_ / "achievements/4856000A.toml";
  for (const MigrationKeep first :
       {MigrationKeep::kKeepProfile, MigrationKeep::kKeepInstallation}) {
    const bool profiles_settings = first == MigrationKeep::kKeepProfile;
    WriteFile(profile_ / "4856000A/profile/63E83FFF", "the profile's settings");
    WriteFile(user_data_ / "4856000A/profile/User/63E83FFF", "installed settings");
    WriteFile(user_data_ / kSaves / "slot/band.sav", "installed band");
    // Unlocks are merged after the folders are copied, so a damaged unlock file stops the
    // migration with the copies already in place.
    WriteFile(unlocks, "[unlocked.");
    ExpectStoppedAt(Migrate(first), unlocks);
    EXPECT_EQ(ReadFile(profile_ / kSaves / "slot/band.sav"), "installed band");

    // The player goes on in the installation, which makes the copies in the profile out of date.
    WriteFile(user_data_ / kSaves / "slot/band.sav", "installed band, played on");
    WriteFile(user_data_ / "4856000A/profile/User/63E83FFF", "installed settings, changed");
    WriteFile(unlocks, "unlocked.1.filetime = 5");
    // If the profile was kept at first, its settings are still its own and differ, so there is a
    // choice to make. If the installation was kept, they were replaced by our copy, and nothing in
    // the profile is the player's any more.
    EXPECT_EQ(AsksWhichToKeep(), profiles_settings) << "only about the profile's settings";
    // Asked to keep the profile's in both rounds, the migration must still renew our own old
    // copies.
    const MigrationResult result = Migrate(MigrationKeep::kKeepProfile);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadTree(profile_ / kSaves), ReadTree(user_data_ / kSaves));
    EXPECT_EQ(ReadFile(profile_ / "4856000A/profile/63E83FFF"),
              profiles_settings ? "the profile's settings" : "installed settings, changed");
    std::string backed_up;
    for (const auto& backup : Backups(root_)) {
      for (const auto& [file, text] : ReadTree(backup)) backed_up += file + ": " + text + "\n";
    }
    // Whatever is replaced is backed up first, our own old copies included. In the first round
    // that is the old save. In the second, the stopped run had already saved the profile's
    // settings, and the next run adds our copies of the settings and the save.
    EXPECT_EQ(backed_up, profiles_settings
                             ? "B13EBABEBABEBABE/4856000A/slot/band.sav: installed band\n"
                             : "4856000A/profile/63E83FFF: the profile's settings\n"
                               "4856000A/profile/63E83FFF: installed settings\n"
                               "B13EBABEBABEBABE/4856000A/slot/band.sav: installed band\n");

    // The second round needs a profile without copies, backups or records, or the first round's
    // files would show up in its results.
    for (const char* folder : {"B13EBABEBABEBABE", "4856000A"}) {
      ASSERT_FALSE(platform::RemoveTree(profile_ / folder));
    }
    ASSERT_FALSE(platform::RemoveTree(root_ / "backups"));
    for (const char* file : {"profile_migration.toml", "profile_migration_start.toml"}) {
      ASSERT_FALSE(platform::Remove(user_data_ / file));
    }
  }
}

// Written anew, a record that cannot be read would take the copy it says is ours for the profile's,
// and "keep the profile's" would keep an old copy of ours.
TEST_F(MigrationTest, ARecordOfWhatTheProfileHeldThatCannotBeReadStopsTheMigration) {
  WriteFile(user_data_ / kSaves / "slot/band.sav", "installed band, played on");
  // Differs from the installation's save, so without the damaged record the profile would have to
  // be asked about.
  WriteFile(profile_ / kSaves / "slot/band.sav", "installed band");  // Our copy of before.
  const Tree profile = ReadTree(profile_);
  const platform::Path record = user_data_ / "profile_migration_start.toml";
  // Three ways to be unreadable: broken syntax, a number where the table of profiles belongs, and
  // text where a list belongs. The last two are valid TOML, so parsing alone does not find them.
  for (const char* damaged :
       {"[profiles.\"A\"\nown = [", "profiles = 3\n", "[profiles.\"A\"]\nown = \"x\"\n"}) {
    WriteFile(record, damaged);
    // No answer could help while the record is unreadable, so the player is not asked and the
    // migration reports the record instead.
    EXPECT_FALSE(AsksWhichToKeep()) << damaged;
    for (const MigrationKeep keep :
         {MigrationKeep::kKeepProfile, MigrationKeep::kKeepInstallation}) {
      const MigrationResult result = Migrate(keep);
      ExpectStoppedAt(result, record);
      EXPECT_THAT(result.message, testing::StartsWith("read ")) << result.message;
      EXPECT_EQ(ReadFile(record), damaged);
      EXPECT_EQ(ReadTree(profile_), profile) << damaged;
    }
  }
}

TEST_F(MigrationTest, TheNextStartRemovesOurLeftoversAndWritesANoteThatWasDue) {
  ASSERT_TRUE(Migrate(MigrationKeep::kKeepInstallation, "Moved.").ok);
  // The migration was recorded with a note, so a missing note file means that it is still due.
  ASSERT_FALSE(platform::Remove(user_data_ / "SAVES MOVED.txt"));
  // Names that resemble leftovers but are not: an extra ending after .tmp, a .tmp without
  // .migrating, and a staging ending on a folder that is not named like a game. All must survive.
  const Tree kept = {{"profile.toml.tmp.old", "x"},
                     {"B13EBABEBABEBABE/4856000A.tmp", "x"},
                     {"B13EBABEBABEBABE/notes.migrating.tmp/x", "not a game's"}};
  for (const auto& [file, text] : kept) WriteFile(profile_ / file, text);
  // Beside a folder copied before, and a first copy of a game that the profile held nothing of.
  for (const char* file :
       {"profile.toml.tmp", "B13EBABEBABEBABE/4856000A.migrating.tmp/slot/a",
        "B13EBABEBABEBABE/4856000B.migrating.tmp/slot/a", "4856000A/profile.migrating.tmp/b",
        "4856000B/profile.migrating.tmp/b"}) {
    WriteFile(profile_ / file, "cut short");
  }
  // C holds nothing but the unfinished file, so the folder goes with it. D also holds a file of
  // unknown origin, so it loses just the unfinished one.
  WriteFile(root_ / "profiles/C/profile.toml.tmp", "cut short");
  WriteFile(root_ / "profiles/D/profile.toml.tmp", "cut short");
  WriteFile(root_ / "profiles/D/photo.png", "not ours to judge");
  WriteFile(root_ / "store.toml.tmp", "cut short");
  WriteFile(user_data_ / "profile_migration.toml.tmp", "cut short");
  WriteFile(user_data_ / "SAVES MOVED.txt.tmp", "cut short");
  const Tree installation = ReadTree(user_data_);

  const ProfileStore store = ReadProfileStore();
  // The result tells whether a profile was put back under its name, not whether something was
  // removed.
  EXPECT_FALSE(RemoveLeftovers(store, user_data_));
  EXPECT_FALSE(platform::Exists(root_ / "store.toml.tmp"));
  EXPECT_FALSE(platform::Exists(root_ / "profiles/C")) << "an abandoned creation";
  EXPECT_EQ(ReadTree(root_ / "profiles/D"), (Tree{{"photo.png", "not ours to judge"}}));
  Tree profile = ReadTree(profile_);
  // Extracting each kept file checks its text and also takes it out of the tree, so that the size
  // below counts what else is left.
  for (const auto& [file, text] : kept) EXPECT_EQ(profile.extract(file).mapped(), text);
  profile.erase("profile.toml");
  EXPECT_EQ(profile.size(), 1u) << "only the copied save";
  Tree after = ReadTree(user_data_);
  EXPECT_EQ(after.erase("profile_migration.toml.tmp") + after.erase("SAVES MOVED.txt.tmp"), 0u);

  // Gives the profile folder that the note is about while the note is due, and nothing once it has
  // been written.
  EXPECT_EQ(MissingMigrationNote(user_data_), profile_);
  ASSERT_TRUE(WriteMigrationNote(user_data_, "Moved."));
  EXPECT_FALSE(MissingMigrationNote(user_data_));
  ASSERT_FALSE(platform::Remove(user_data_ / "SAVES MOVED.txt"));
  // This migration's record replaces the earlier one that called for a note, so the missing file
  // no longer counts as due.
  ASSERT_TRUE(Migrate().ok) << "with no note asked for";
  EXPECT_FALSE(MissingMigrationNote(user_data_));
}

TEST_F(MigrationTest, TheNextStartPutsBackAProfileThatADeletionLeftUnderItsTrialName) {
  // A profile that exists only under the .recycling name was left halfway through a deletion, and
  // must get its old name back.
  WriteFile(root_ / "profiles/B.recycling/profile.toml", "name = 'Bea'");
  // Beside its own folder, it is not a trial rename of ours.
  WriteFile(root_ / "profiles/C/profile.toml", "name = 'Cy'");
  WriteFile(root_ / "profiles/C.recycling/profile.toml", "name = 'Cy again'");
  const Tree before = ReadTree(root_ / "profiles");

  EXPECT_TRUE(RemoveLeftovers(ReadProfileStore(), user_data_));
  // The expected tree is the old one with that one file under its new path. C and C.recycling stay
  // as they are, since putting the second back would collide with the first.
  Tree expected = before;
  expected["B/profile.toml"] = expected.extract("B.recycling/profile.toml").mapped();
  EXPECT_EQ(ReadTree(root_ / "profiles"), expected);
  // A second run finds nothing more to put back, so the clean-up can be repeated at every start.
  EXPECT_FALSE(RemoveLeftovers(ReadProfileStore(), user_data_));
}

using InstallationTest = StoreFixture;

TEST_F(InstallationTest, WithNothingToMigrateTheCurrentProfileIsUsed) {
  // Each name just misses being a file to migrate: another ending, an ending in capitals, a game
  // number one digit short, and settings outside the User folder. A save folder that holds no
  // files, made below, does not count either.
  for (const char* file : {"achievements/4856000A.info.toml", "achievements/4856000A.TOML",
                           "B13EBABEBABEBABE/4856000/save", "4856000A/profile/other"}) {
    WriteFile(user_data_ / file, "");
  }
  ASSERT_FALSE(platform::CreateFolders(user_data_ / "B13EBABEBABEBABE/4856000A/empty"));
  EXPECT_FALSE(InstallationProfile(user_data_));
  AddProfile("A", "name = 'Ann'");
  // As nothing waits to be migrated, the profile is used at once, without a migration record.
  EXPECT_EQ(InstallationProfile(user_data_).value().name, "Ann");
}

TEST(CheckCopy, FindsEveryKindOfDifference) {
  const test::TempFolder temp;
  const std::string original(128 << 10, 'x');
  WriteFile(temp / "source/a", original);
  std::string message;
  // A source that does not exist has nothing to compare, so the check passes although there is no
  // copy.
  EXPECT_TRUE(CheckCopy(temp / "absent", temp / "copy", message));
  EXPECT_FALSE(CheckCopy(temp / "source", temp / "copy", message));
  // The message names the source file, also when the copy is missing altogether.
  EXPECT_EQ(message,
            "check " + platform::Utf8FromPath(temp / "source" / "a") + ": the copy differs");
  EXPECT_FALSE(CheckCopy(temp / "source/a", temp / "copy", message)) << "cannot be listed";

  // The second text is one byte longer. The third has the original's length and differs in its
  // last byte alone, so comparing sizes, or just the beginning, would not find it.
  for (const std::string& copy : {original, original + 'x', original.substr(1) + 'y'}) {
    WriteFile(temp / "copy/a", copy);
    EXPECT_EQ(CheckCopy(temp / "source", temp / "copy", message), copy == original);
  }
}

}  // namespace
}  // namespace profile_store
