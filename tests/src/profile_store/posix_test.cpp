// The trash, and things that exist but cannot be read. Permissions deny nothing to root, so a link
// to itself stands for those.

#include "src/profile_store/playtime.h"
#include "tests/src/profile_store/store_fixture.h"

namespace profile_store {
namespace {

using PosixStoreTest = StoreFixture;

void MakeUnreadable(const platform::Path& path) {
  std::filesystem::create_directories(path.parent_path());
  // The target is the bare file name, which resolves in the link's own folder and so leads back to
  // the link. Opening it fails, yet the entry is there.
  std::filesystem::create_symlink(path.filename(), path);
}

TEST_F(PosixStoreTest, TheStoreIsInTheUsersDataFolder) {
  platform::SetEnvironment("TREVIK_RECOMPS_DIR", "");
  EXPECT_EQ(ProfileStoreRoot(), temp_ / "data/Trevik Recomps");
}

TEST_F(PosixStoreTest, DeletedProfilesCanBeTakenBackFromTheTrash) {
  platform::SetEnvironment("TREVIK_RECOMPS_DIR", std::filesystem::relative(root_));
  // DeleteProfile refuses the last profile, so B stays while A is deleted twice.
  AddProfile("B", "");
  for (const char* text : {"name = 'first'", "name = 'second'"}) {
    AddProfile("A", text);
    ASSERT_TRUE(ReadProfileStore().DeleteProfile("A", "1", nullptr));
  }
  EXPECT_EQ(test::ReadTree(temp_ / "data/Trash/files"),
            (Tree{{"A/profile.toml", "name = 'first'"}, {"A.2/profile.toml", "name = 'second'"}}));
  // The store was given by a relative path, but the trash needs an absolute one to restore from.
  // The ö is written as its two UTF-8 bytes, C3 B6.
  const std::string info = test::ReadFile(temp_ / "data/Trash/info/A.2.trashinfo");
  EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=/")) << info;
  EXPECT_NE(info.find("/st%C3%B6re/profiles/A\nDeletionDate=20"), std::string::npos) << info;
}

TEST_F(PosixStoreTest, WithoutATrashNothingIsDeleted) {
  AddProfile("A", "");
  AddProfile("B", "");
  // No folder can be made below a plain file, so the move to the trash fails and both profiles
  // must remain.
  test::WriteFile(temp_ / "data/Trash", "a file in the way");
  EXPECT_FALSE(ReadProfileStore().DeleteProfile("A", "1", nullptr));
  EXPECT_EQ(ReadProfileStore().profiles.size(), 2u);
}

TEST_F(PosixStoreTest, UnreadablePlaytimeIsNotReplaced) {
  // Old counts that cannot be read would be lost if the file were taken for missing. Unlike a file
  // that is not TOML, it is not moved aside either.
  MakeUnreadable(PlaytimePath(root_, kTitle));
  EXPECT_FALSE(WritePlaytime(root_, kTitle, 1700000000, 1700000010, true));
  EXPECT_TRUE(std::filesystem::is_symlink(PlaytimePath(root_, kTitle)));
}

TEST_F(MigrationTest, AnUnreadableSaveStopsIt) {
  MakeUnreadable(user_data_ / kSaves / "locked.sav");
  ExpectStoppedAt(Migrate(), user_data_ / kSaves);
}

TEST_F(MigrationTest, AProfileFolderThatCannotBeListedIsNotTakenForEmpty) {
  // Here the saves folder itself is the link. Taken for empty, it would look as if the profile had
  // no saves to keep.
  MakeUnreadable(profile_ / kSaves);
  const MigrationResult result = Migrate(MigrationKeep::kKeepProfile);
  ExpectStoppedAt(result, profile_ / kSaves);
}

TEST_F(MigrationTest, AProfileFolderThatCannotBeBackedUpWholeIsNotDeleted) {
  test::WriteFile(profile_ / kSaves / "old.sav", "old band");
  MakeUnreadable(profile_ / kSaves / "locked.sav");
  // Replacing the profile's saves needs a full backup first. One file that cannot be copied stops
  // the migration before old.sav is touched.
  ExpectStoppedAt(Migrate(), profile_ / kSaves);
  EXPECT_EQ(test::ReadFile(profile_ / kSaves / "old.sav"), "old band");
}

}  // namespace
}  // namespace profile_store
