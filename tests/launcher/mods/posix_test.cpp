// What needs links, which Windows gives only to administrators.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/mods/pack_files.h"
#include "launcher/mods/preparation.h"
#include "launcher/mods/remove_pack.h"
#include "tests/launcher/mods/mods_fixture.h"
#include "tests/launcher/mods/patch_fixture.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using Status = ModPackPreparationStatus;

TEST_F(ModsTest, ALinkBelowFilesStopsThePreparationAndNothingIsWrittenThroughIt) {
  const platform::Path pack = mods_ / "patched";
  test::WriteFile(pack / "mod.toml", "format = 1\nid = patched\ntitle_id = " +
                                         std::string(common::kTitleIdText) + "\n");
  test::WriteFile(pack / "patches" / "songs" / "intro.bin.delta", PatchHeader() + GoodOperations());
  test::WriteFile(game_ / "songs" / "intro.bin", kBase);
  ASSERT_FALSE(platform::CreateFolders(temp_ / "outside"));
  ASSERT_FALSE(platform::CreateFolders(pack / "files"));
  std::filesystem::create_directory_symlink(temp_ / "outside", pack / "files" / "songs");

  ModPackPreparation preparation;
  preparation.Start(mods_, game_, "patched");
  ASSERT_TRUE(test::Eventually([&] { return preparation.Status().state != Status::kRunning; }));
  const Status status = preparation.Status();
  EXPECT_EQ(status.state, Status::kFailed);
  EXPECT_EQ(status.message,
            "a link in the way of " + platform::ToUtf8(pack / "files" / "songs" / "intro.bin"));
  EXPECT_TRUE(test::ReadTree(temp_ / "outside").empty());
}

TEST_F(ModsTest, DeletingAPackSparesWhatItsLinksPointTo) {
  const platform::Path pack = WritePack("linked", "linked");
  test::WriteFile(temp_ / "outside" / "keep.txt", "keep");
  std::filesystem::create_directory_symlink(temp_ / "outside", pack / "files" / "elsewhere");
  test::WriteFile(pack / "files" / "locked.txt", "read-only");
  std::filesystem::permissions(pack / "files" / "locked.txt", std::filesystem::perms::owner_read);
  ModPacks packs = Read();
  ASSERT_TRUE(SetModPackOn(packs, 0, true));

  EXPECT_EQ(RemoveModPack(packs, "linked").status, ModPackRemoval::kDeleted);
  EXPECT_FALSE(platform::Exists(pack));
  EXPECT_EQ(test::ReadFile(temp_ / "outside" / "keep.txt"), "keep");
  EXPECT_EQ(EnabledList(), kEnabledHeader);
}

TEST_F(ModsTest, AFolderThatCannotBeLookedAtIsUnreadableNotEmpty) {
  const platform::Path pack = WritePack("looped", "looped");
  std::filesystem::create_directory_symlink(pack / "files" / "loop", pack / "files" / "loop");
  bool ok = true;
  (void)ListPackFiles(pack / "files" / "loop", ok);
  EXPECT_FALSE(ok);
  test::WriteFile(mods_ / kEnabledListName, "looped\n");
  EXPECT_EQ(Read().packs[0].state, ModPackState::kUnreadable);
  // An unreadable pack stays on.
  EXPECT_EQ(EnabledList(), "looped\n");
}

}  // namespace
}  // namespace launcher
