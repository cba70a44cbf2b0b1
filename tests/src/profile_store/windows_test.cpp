#include <cstdio>
#include <memory>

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

}  // namespace
}  // namespace profile_store
