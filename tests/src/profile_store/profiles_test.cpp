/*
 * Checks the profile store against real files in a temporary folder: creating, reading, deleting
 * and migrating into profiles, and the game records that launchers share. Most tests seed files,
 * take a snapshot with ReadProfileStore, act through it and then read the disk again, since the
 * snapshot and the files can differ. Two rules recur: a store that is newer or cannot be read is
 * not written, and a damaged or missing profile is not silently replaced by another. Faults come
 * from obstacles in the folders or from ArmFileFault, which must be disarmed before the files are
 * checked.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>

#include "common/byte_order.h"
#include "platform/file_faults.h"
#include "platform/local_time.h"
#include "src/profile_store/achievements.h"
#include "src/profile_store/game_records.h"
#include "src/profile_store/playtime.h"
#include "src/profile_store/text.h"
#include "src/profile_store/toml_file.h"
#include "tests/src/profile_store/store_fixture.h"

namespace profile_store {
namespace {

using common::AsBytes;
using test::ReadFile;
using test::ReadTree;
using test::WriteFile;
using StoreTest = StoreFixture;

TEST_F(StoreTest, ANewProfileIsWrittenToTheByteAndBecomesCurrent) {
  ProfileStore store = ReadProfileStore();
  EXPECT_FALSE(store.exists);
  // The name is trimmed before it is cut: without the leading spaces, 15 of the 20 letters remain,
  // up to O.
  const StoredProfile* profile = store.CreateProfile("  ABCDEFGHIJKLMNOPQRST ", "owl", 2, "3.39.0");
  ASSERT_TRUE(profile);
  EXPECT_TRUE(store.exists);
  EXPECT_EQ(profile->id.size(), 16u);
  EXPECT_EQ(profile->id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // The clock moves on during the test, so the time is compared loosely here and then taken from
  // the profile for the exact file text.
  EXPECT_NEAR(profile->created, platform::UnixNow(), 600);

  const Tree expected = {
      {"profiles/" + profile->id + "/profile.toml",
       fmt::format("name = \"ABCDEFGHIJKLMNO\"\nmotto = \"\"\navatar = \"owl\"\ncolor = 2\n"
                   "created = {0}\nlast_used = {0}\nshowcase = []\n",
                   profile->created)},
      {"store.toml",
       "# The players' profiles of the recompilations' launchers (Varnholt's profile_store).\n"
       "schema = 1\ncurrent = \"" +
           profile->id + "\"\nwriter = \"3.39.0\"\n"},
  };
  EXPECT_EQ(ReadTree(root_), expected);
}

TEST_F(StoreTest, AProfileOutlivesAStoreFileThatCannotBeWritten) {
  // This makes store.toml.tmp a folder with something in it, so the store file's temporary copy
  // cannot be written there.
  WriteFile(root_ / "store.toml.tmp/in the way", "");
  ProfileStore store = ReadProfileStore();
  // The profile's own file is written before the store file. The call reports failure, yet the
  // profile is current in memory and a new reading finds it.
  EXPECT_FALSE(store.CreateProfile("Ann", "fox", 0, "1"));
  EXPECT_TRUE(store.CurrentProfile());
  EXPECT_EQ(ReadProfileStore().profiles.size(), 1u);
}

TEST_F(StoreTest, HandEditedProfilesAreReadLeniently) {
  // Values convert when nothing is lost: 1700000000.0 is a whole number and true becomes 1, while
  // 1.5 falls back to 0. The showcase skips the 5 and ends after three strings, so 'd' is dropped.
  AddProfile("late",
             "created = 1700000000.0\ncolor = true\nlast_used = 1.5\nname = 7\n"
             "showcase = ['a', 5, 'b', 'c', 'd']\n");
  AddProfile("empty", "");
  AddProfile("broken", "name = ");
  WriteFile(root_ / "profiles/a file", "");
  // A schema given as a string does not count as a newer one, so the store stays writable. The
  // current profile named here does not exist, so the first in the list takes its place.
  WriteFile(root_ / "store.toml", "schema = '2'\ncurrent = 'removed'\n");

  const ProfileStore store = ReadProfileStore();
  EXPECT_FALSE(store.read_only);
  EXPECT_EQ(store.current, "empty");
  ASSERT_EQ(store.profiles.size(), 2u);
  EXPECT_EQ(store.profiles[0].avatar, "fox");
  const StoredProfile& late = store.profiles[1];
  EXPECT_EQ(late.created, 1700000000);
  EXPECT_EQ(late.color, 1);
  EXPECT_EQ(late.last_used, 0);
  EXPECT_EQ(late.name, "");
  EXPECT_EQ(late.showcase, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(StoreTest, ANewerStoreIsReadButNeverChanged) {
  AddProfile("A", "name = 'Ann'");
  AddProfile("B", "");
  WriteFile(root_ / "store.toml", "schema = 2\ncurrent = 'A'\n");
  // Without this file CopyAchievementsInfo would fail for lack of a source, and its refusal below
  // would prove nothing. Profile B likewise keeps the deletion from being refused as that of the
  // last profile.
  WriteFile(user_data_ / "achievements/4856000A.info.toml", "");
  const Tree before = ReadTree(temp_.path());

  ProfileStore store = ReadProfileStore();
  ASSERT_TRUE(store.CurrentProfile());
  EXPECT_EQ(store.CurrentProfile()->name, "Ann");
  EXPECT_FALSE(store.WriteStoreFile("1"));
  EXPECT_FALSE(store.CreateProfile("Cy", "cat", 0, "1"));
  EXPECT_FALSE(WriteProfile(store, *store.CurrentProfile()));
  EXPECT_FALSE(store.DeleteProfile("B", "1", nullptr));
  EXPECT_FALSE(WriteGameEntry(store, {.title_id = kTitle}));
  EXPECT_FALSE(store.WriteGameIcon(kTitle, AsBytes("png")));
  EXPECT_FALSE(store.CopyAchievementsInfo(kTitle, user_data_ / "achievements"));
  EXPECT_EQ(Migrate().message, "the profiles were saved by a newer launcher");
  EXPECT_EQ(ReadTree(temp_.path()), before);
}

TEST_F(StoreTest, AStoreFileThatCannotBeReadIsNeverRewritten) {
  AddProfile("A", "name = 'Ann'");
  WriteFile(root_ / "store.toml", "schema = 2\n");
  platform::ArmFileFault(1, platform::FileFault::kFail);  // Opening store.toml.
  ProfileStore store = ReadProfileStore();
  // Disarmed at once, so that the refusals below come from read_only and not from another failing
  // operation.
  platform::ArmFileFault(0, platform::FileFault::kFail);

  EXPECT_TRUE(store.read_only);
  // Only the store file can say whose profile is current.
  EXPECT_EQ(store.current, "");
  EXPECT_FALSE(store.CurrentProfile());
  EXPECT_FALSE(store.CreateProfile("Cy", "cat", 0, "1"));
  // CurrentProfile is null here, so the profile is taken from the list, which was still read.
  EXPECT_FALSE(WriteProfile(store, store.profiles.at(0)));
  EXPECT_EQ(ReadFile(root_ / "store.toml"), "schema = 2\n");
}

// Only a store file that is there and cannot be read leaves the store without a current profile:
// one that is missing, empty or not TOML still makes the earliest profile current.
TEST_F(StoreTest, TheEarliestProfileIsCurrentUnlessTheStoreFileCannotBeRead) {
  AddProfile("late", "name = 'Bo'\ncreated = 2");
  AddProfile("early", "name = 'Ann'\ncreated = 1");
  const struct {
    const char* store_file;  // Null: there is none.
    const char* current;
  } kCases[] = {{nullptr, "early"},
                {"", "early"},
                {"current = ", "early"},
                {"current = 'gone'", "early"},
                {"current = 'late'", "late"}};
  for (const auto& test_case : kCases) {
    SCOPED_TRACE(test_case.store_file ? test_case.store_file : "(none)");
    // In the first round there is no store file yet; removing what is not there counts as success.
    ASSERT_FALSE(platform::RemoveTree(root_ / "store.toml"));
    if (test_case.store_file) WriteFile(root_ / "store.toml", test_case.store_file);
    const ProfileStore store = ReadProfileStore();
    EXPECT_EQ(store.current, test_case.current);
    EXPECT_EQ(store.unreadable, "");
  }
  ASSERT_FALSE(platform::RemoveTree(root_ / "store.toml"));
  // A folder under the file's name exists but cannot be read as a file. Unlike the cases above,
  // this must not fall back to "early", since the real choice is unknown.
  ASSERT_FALSE(platform::CreateFolders(root_ / "store.toml"));
  const ProfileStore store = ReadProfileStore();
  EXPECT_EQ(store.current, "");
  EXPECT_EQ(store.profiles.size(), 2u);
  EXPECT_TRUE(store.IsReadOnly());
}

// Another launcher deleted it, or the player moved its folder away: no write into it brings it
// back as a profile of its own. Inside a profile that is there, the folders are made as needed.
TEST_F(StoreTest, NoWriteBringsBackAProfileWhoseFolderIsGone) {
  const auto migrate = [this](const ProfileStore& store, const StoredProfile& profile) {
    return MigrateInstallation(user_data_, FindInstallationFiles(user_data_), profile,
                               MigrationKeep::kKeepInstallation, store, "")
        .ok;
  };
  const struct {
    const char* write;
    const char* installed;  // What the installation has to migrate.
    // std::function lets the table hold WriteProfile itself, plain lambdas and migrate, which
    // captures the fixture.
    std::function<bool(const ProfileStore&, const StoredProfile&)> into;
  } kWrites[] = {
      {"profile", "", WriteProfile},
      {"play time", "",
       [](const ProfileStore&, const StoredProfile& profile) {
         return WritePlaytime(profile.folder, kTitle, 1700000000, 1700000010, true);
       }},
      {"unlock state", "",
       [](const ProfileStore&, const StoredProfile& profile) {
         return WriteUnlockState(profile, "4856000A.toml", {{1, 5}});
       }},
      {"saves", "B13EBABEBABEBABE/4856000A/slot", migrate},
      {"settings", "4856000A/profile/User/63E83FFF", migrate},
      {"unlocks", "achievements/4856000A.toml", migrate},
  };
  for (const auto& write : kWrites) {
    SCOPED_TRACE(write.write);
    // Both trees go, so that nothing written by the case before can make this one succeed.
    ASSERT_FALSE(platform::RemoveTree(root_));
    ASSERT_FALSE(platform::RemoveTree(user_data_));
    AddProfile("A", "name = 'Ann'\ncreated = 1");
    AddProfile("B", "name = 'Bo'\ncreated = 2");
    if (*write.installed) WriteFile(user_data_ / write.installed, "");
    // Read once, before B's folder goes, so the later calls still hold a profile that points to
    // the missing folder, as a launcher would that has been running meanwhile.
    const ProfileStore store = ReadProfileStore();
    EXPECT_TRUE(write.into(store, *store.FindProfile("B")));

    ASSERT_FALSE(platform::RemoveTree(root_ / "profiles/B"));
    EXPECT_FALSE(write.into(store, *store.FindProfile("B")));
    EXPECT_FALSE(platform::Exists(root_ / "profiles/B"));
    // The same snapshot still writes into A, so the refusal above was about B's folder and not
    // about the store.
    EXPECT_TRUE(write.into(store, *store.FindProfile("A")));
  }
}

// Another player's profile must not become current just because this one's file is damaged.
TEST_F(StoreTest, AnUnreadableCurrentProfileKeepsItsPlace) {
  AddProfile("A", "name = 'Ann'\ncreated = 1");
  AddProfile("B", "name = [");
  WriteFile(root_ / "store.toml", "current = 'B'");
  WriteFile(user_data_ / "B13EBABEBABEBABE/4856000A/slot", "");
  // The installation's record names B too. While B cannot be read, InstallationProfile must give
  // no profile rather than A.
  WriteFile(user_data_ / "profile_migration.toml", "profile = 'B'");
  ProfileStore store = ReadProfileStore();
  EXPECT_EQ(store.current, "B");
  EXPECT_FALSE(store.CurrentProfile());
  EXPECT_THAT(store.current_unreadable, testing::EndsWith("profile.toml: not TOML"));
  EXPECT_FALSE(InstallationProfile(user_data_));

  // A folder that a creation left without its file counts as gone.
  ASSERT_FALSE(platform::Remove(root_ / "profiles/B/profile.toml"));
  WriteFile(root_ / "profiles/B/profile.toml.tmp", "name = 'Bo'");
  store = ReadProfileStore();
  EXPECT_EQ(store.current, "A");
  EXPECT_TRUE(store.current_unreadable.empty());
}

// A disk that fails once: whichever operation of the reading it is, the current profile is never
// taken to be another, and what failed is named.
TEST_F(StoreTest, AReadingThatFailsOnceNeverPutsAnotherProfileInTheCurrentOnesPlace) {
  AddProfile("A", "name = 'Ann'\ncreated = 1");
  AddProfile("B", "name = 'Bo'\ncreated = 2");
  WriteFile(root_ / "store.toml", "current = 'B'");
  // Fails the first counted operation, then the second, and so on. If a reading takes 8
  // operations, rounds 1 to 8 are hit and round 9 ends the loop, so new file operations in the
  // reading are covered without a change here.
  for (uint64_t failing = 1;; ++failing) {
    platform::ArmFileFault(failing, platform::FileFault::kFail);
    const ProfileStore store = ReadProfileStore();
    // Asked before the next ArmFileFault call, so that the count is that of this reading.
    const bool hit = platform::CountedFileOperations() >= failing;
    platform::ArmFileFault(0, platform::FileFault::kFail);
    if (!hit) break;
    SCOPED_TRACE(failing);
    if (!store.unreadable.empty()) {
      EXPECT_TRUE(store.read_only);
    }
    // Three outcomes are allowed: Bo is current, the store as a whole is marked unreadable, or B
    // keeps its place with its file named as the cause. Ann is wrong in each round.
    if (store.CurrentProfile()) {
      EXPECT_EQ(store.CurrentProfile()->name, "Bo");
    } else if (store.unreadable.empty()) {
      EXPECT_EQ(store.current, "B");
      EXPECT_THAT(store.current_unreadable, testing::HasSubstr("profile.toml: "));
    }
  }
  EXPECT_EQ(ReadProfileStore().CurrentProfile()->name, "Bo");
}

TEST_F(StoreTest, DeletingTheCurrentProfileSelectsTheLatestUsedAndSparesTheLast) {
  AddProfile("A", "created = 1\nlast_used = 10");
  AddProfile("B", "created = 2\nlast_used = 20");
  AddProfile("C", "created = 3\nlast_used = 30");
  ProfileStore store = ReadProfileStore();

  EXPECT_FALSE(store.DeleteProfile("D", "1", nullptr));
  // Without a store file the earliest profile, A, is current. Its successor is chosen by
  // last_used, where C's 30 beats B's 20.
  EXPECT_TRUE(store.DeleteProfile(store.current, "1", nullptr));
  EXPECT_FALSE(platform::Exists(root_ / "profiles/A"));
  // Shows that the choice reached the disk: with no store file, a new reading would pick B, the
  // earliest one left.
  EXPECT_EQ(ReadProfileStore().current, "C");
  EXPECT_TRUE(store.DeleteProfile("B", "1", nullptr));
  EXPECT_FALSE(store.DeleteProfile("C", "1", nullptr));
  EXPECT_EQ(ReadProfileStore().profiles.size(), 1u);
}

TEST_F(StoreTest, GameRecordsRoundTripAndOddFoldersAreSkipped) {
  const ProfileStore store = ReadProfileStore();
  // The accent is written in decimal: 0xC5DC3A is 12966970. Quotes and backslashes are escaped,
  // and the launcher's path must come back unescaped below.
  ASSERT_TRUE(WriteGameEntry(store, {.title_id = kTitle,
                                     .name = "Game",
                                     .accent = 0xC5DC3A,
                                     .icon = "<path d=\"M0\"/>",
                                     .launcher = "C:\\Games\\x.exe",
                                     .version = "1.0",
                                     .seen = 5}));
  EXPECT_EQ(ReadFile(root_ / "games/4856000A/game.toml"),
            R"(# A game whose launcher ran: what the other launchers show of it.
name = "Game"
accent = 12966970
icon = "<path d=\"M0\"/>"
launcher = "C:\\Games\\x.exe"
version = "1.0"
seen = 5
)");
  // A game's folder is named by exactly eight hex digits, in either case. The others have seven or
  // nine characters, a G, or a sign that a lenient number parser would accept.
  for (const char* name : {"abcdef01", "4856000", "4856000AB", "4856000G", "-4856000"}) {
    WriteFile(root_ / "games" / name / "game.toml", "");
  }
  WriteFile(root_ / "games/abcdef01/icon.png", "png");

  const auto games = ReadGameEntries(root_);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].launcher, "C:\\Games\\x.exe");
  EXPECT_EQ(games[0].icon_path, "");
  EXPECT_EQ(games[1].title_id, 0xABCDEF01);
  // The path keeps the folder's own lower-case name; one rebuilt from the title ID in capitals
  // would miss it where file names are case-sensitive.
  EXPECT_EQ(games[1].icon_path, root_ / "games/abcdef01/icon.png");
}

TEST_F(StoreTest, AnIconIsWrittenOnlyWhenItDiffers) {
  const ProfileStore store = ReadProfileStore();
  const platform::Path icon = root_ / "games/4856000A/icon.png";
  ASSERT_TRUE(store.WriteGameIcon(kTitle, AsBytes("one")));
  // A time that no write during this test could leave, so finding it unchanged proves that the
  // same bytes were not written again.
  const platform::FileTime long_ago = platform::kFileTimeOfUnixEpoch * 11 / 10;
  ASSERT_FALSE(platform::SetModifiedTime(icon, long_ago));

  EXPECT_TRUE(store.WriteGameIcon(kTitle, AsBytes("one")));
  EXPECT_EQ(platform::Stat(icon)->modified, long_ago);
  EXPECT_TRUE(store.WriteGameIcon(kTitle, AsBytes("two")));
  EXPECT_EQ(ReadFile(icon), "two");
}

TEST_F(StoreTest, AchievementDescriptionsAreCopiedWhenNewerAndAfterTheirPictures) {
  const ProfileStore store = ReadProfileStore();
  const platform::Path source = user_data_ / "achievements";
  const platform::Path info = source / "4856000A.info.toml";
  const platform::Path copy = store.GameAchievementsFolder(kTitle);
  WriteFile(source / "4856000A/1.png", "first");
  // A picture alone is not enough: the copy starts from the description file, which is still
  // missing.
  EXPECT_FALSE(store.CopyAchievementsInfo(kTitle, source));

  WriteFile(info, "old");
  const Tree first_copy = ReadTree(source);
  EXPECT_TRUE(store.CopyAchievementsInfo(kTitle, source));
  // The description is no newer than its copy, so the call succeeds without looking at pictures
  // and 2.png stays out.
  WriteFile(source / "4856000A/2.png", "second");
  EXPECT_TRUE(store.CopyAchievementsInfo(kTitle, source));
  EXPECT_EQ(ReadTree(copy), first_copy);

  // A full second is added because two quick writes can get the same time on a coarse file system.
  const platform::FileTime later =
      platform::Stat(info)->modified + platform::kFileTimeUnitsPerSecond;
  WriteFile(info, "new");
  ASSERT_FALSE(platform::SetModifiedTime(info, later));
  // A folder in the picture's place makes its copying fail. The old description must then remain,
  // or the next call would find it up to date and never fetch the picture.
  ASSERT_FALSE(platform::CreateFolders(copy / "4856000A/2.png"));
  EXPECT_FALSE(store.CopyAchievementsInfo(kTitle, source));
  EXPECT_EQ(ReadTree(copy), first_copy);

  ASSERT_FALSE(platform::Remove(copy / "4856000A/2.png"));
  EXPECT_TRUE(store.CopyAchievementsInfo(kTitle, source));
  EXPECT_EQ(ReadTree(copy), ReadTree(source));
}

TEST_F(StoreTest, UnlockStateKeepsOnlyNumberedAchievements) {
  // Entry 12 has no time and is still unlocked, with 0; abc is no number and is skipped. Below,
  // unlocked is not a table at all, which gives an empty state and no error.
  WriteFile(temp_ / "u.toml", "[unlocked.7]\nfiletime = 9\n[unlocked.12]\n[unlocked.abc]\n");
  EXPECT_EQ(ReadUnlockState(temp_ / "u.toml"), (UnlockState{{7, 9}, {12, 0}}));
  WriteFile(temp_ / "u.toml", "unlocked = 3");
  EXPECT_EQ(ReadUnlockState(temp_ / "u.toml"), UnlockState());
}

TEST(StoreText, QuotingAlwaysGivesValidToml) {
  EXPECT_EQ(TomlQuote("\t\n\r\"\\\x01\x7F é"), R"("\t\n\r\"\\\u0001\u007F é")");
  // E9 opens a three-byte UTF-8 sequence that ends here, so it is replaced by U+FFFD; TOML must be
  // valid UTF-8.
  EXPECT_EQ(TomlQuote("caf\xE9"), "\"caf\uFFFD\"");
}

TEST(StoreText, LimitsCountCodePoints) {
  // Each letter takes two bytes, so three of them are 6 bytes; a limit in bytes would cut the
  // second letter in half.
  EXPECT_EQ(Utf8Prefix("éàüö", 3), "éàü");
  EXPECT_EQ(Utf8Prefix("é", 3), "é");
  // The text has 1 + 4 + 2 = 7 bytes but three code points.
  EXPECT_EQ(Utf8Length("a\U0001F3B8é"), 3u);
}

}  // namespace
}  // namespace profile_store
