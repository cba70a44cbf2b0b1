#include <cstdio>
#include <memory>

#include "platform/file_faults.h"
#include "tests/src/profile_store/store_fixture.h"

namespace profile_store {
namespace {

TEST_F(MigrationTest, ASaveThatCannotBeDeletedStopsItAndKeepsTheBackup) {
  const platform::Path old_save = profile_ / kSaves / "old.sav";
  test::WriteFile(old_save, "old band");
  // The C library lets others read an open file, but not delete it.
  const std::unique_ptr<FILE, decltype(&fclose)> in_use(_wfopen(old_save.c_str(), L"rb"), fclose);
  ASSERT_TRUE(in_use);

  ExpectStoppedAt(Migrate(), profile_ / kSaves);
  EXPECT_EQ(test::ReadTree(profile_ / kSaves), (Tree{{"old.sav", "old band"}}));
  EXPECT_EQ(test::ReadTree(root_ / "backups").size(), 1u);
}

using WindowsStoreTest = StoreFixture;

TEST_F(WindowsStoreTest, AProfileThatCannotBeRenamedBackFromItsTrialIsRecycledAllTheSame) {
  AddProfile("A", "name = 'Ann'\ncreated = 1");
  AddProfile("B", "name = 'Bea'\ncreated = 2");
  ProfileStore store = ReadProfileStore();
  // The deletion's own step, the trial rename, and the rename back.
  platform::ArmFileFault(3, platform::FileFault::kFail);
  const bool deleted = store.DeleteProfile("B", "1");
  platform::ArmFileFault(0, platform::FileFault::kFail);

  EXPECT_TRUE(deleted);
  EXPECT_EQ(test::ReadTree(root_ / "profiles"),
            (Tree{{"A/profile.toml", "name = 'Ann'\ncreated = 1"}}));
  EXPECT_EQ(ReadProfileStore().current, "A");
}

}  // namespace
}  // namespace profile_store
