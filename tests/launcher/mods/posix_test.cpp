// What needs links, which Windows gives only to administrators.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "launcher/mods/pack_files.h"
#include "launcher/mods/pack_preparation.h"
#include "launcher/mods/patch.h"
#include "launcher/mods/remove_pack.h"
#include "tests/launcher/mods/mods_fixture.h"
#include "tests/launcher/mods/patch_fixture.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using Status = ModPackPreparationStatus;
namespace fs = std::filesystem;

// Runs `work` in a child process and gives its exit code. Root passes every permission check, so
// the child of root runs as nobody.
int InChildProcess(const std::function<bool()>& work) {
  // The child has its own copy of memory, so what `work` changes there is not seen here, and an
  // EXPECT that fails there would not fail the test. That is why `work` answers with a bool.
  // Changes to files are seen by both.
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, since a process that has given up root can no longer change it. Code 2
    // tells a failed switch from work that returned false. _exit ends the child at once, without
    // the rest of the test run or the exit handlers it inherited.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  // A failed fork is tested first, because waitpid with -1 would wait for just any child. A child
  // ended by a signal has no exit code and gives -1 as well.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(ModsTest, ALinkBelowFilesStopsThePreparationAndNothingIsWrittenThroughIt) {
  const platform::Path pack = mods_ / "patched";
  test::WriteFile(pack / "mod.toml", "format = 1\nid = patched\ntitle_id = " +
                                         std::string(common::kTitleIdText) + "\n");
  test::WriteFile(pack / "patches" / "songs" / "intro.bin.delta", PatchHeader() + GoodOperations());
  test::WriteFile(game_ / "songs" / "intro.bin", kBase);
  ASSERT_FALSE(platform::CreateFolders(temp_ / "outside"));
  ASSERT_FALSE(platform::CreateFolders(pack / "files"));
  // The patch and its base are good, so the link is all that stands in the way. The file to make
  // would be files/songs/intro.bin, and through the link that would land in "outside".
  std::filesystem::create_directory_symlink(temp_ / "outside", pack / "files" / "songs");

  ModPackPreparation preparation;
  preparation.Start(mods_, game_, "patched");
  ASSERT_TRUE(test::Eventually([&] { return preparation.Status().state != Status::kRunning; }));
  const Status status = preparation.Status();
  EXPECT_EQ(status.state, Status::kFailed);
  EXPECT_EQ(status.message, "a link in the way of " +
                                platform::Utf8FromPath(pack / "files" / "songs" / "intro.bin"));
  // Not even a temporary file may have gone through the link.
  EXPECT_TRUE(test::ReadTree(temp_ / "outside").empty());
}

TEST_F(ModsTest, DeletingAPackSparesWhatItsLinksPointTo) {
  const platform::Path pack = WritePack("linked", "linked");
  test::WriteFile(temp_ / "outside" / "keep.txt", "keep");
  // The removal must delete the link itself and not follow it. The read-only file beside it must
  // not stop the removal either.
  std::filesystem::create_directory_symlink(temp_ / "outside", pack / "files" / "elsewhere");
  test::WriteFile(pack / "files" / "locked.txt", "read-only");
  std::filesystem::permissions(pack / "files" / "locked.txt", std::filesystem::perms::owner_read);
  ModPacks packs = Read();
  ASSERT_TRUE(SetModPackOn(packs, 0, true));

  EXPECT_EQ(RemoveModPack(packs, "linked").status, ModPackRemoval::kDeleted);
  EXPECT_FALSE(platform::Exists(pack));
  EXPECT_EQ(test::ReadFile(temp_ / "outside" / "keep.txt"), "keep");
  // The last pack is gone and the list stays, with nothing but its header.
  EXPECT_EQ(EnabledList(), kEnabledHeader);
}

TEST_F(ModsTest, AFolderThatCannotBeLookedAtIsUnreadableNotEmpty) {
  const platform::Path pack = WritePack("looped", "looped");
  // The link points to itself, so following it fails with an error, which is different from a
  // folder that is empty or missing.
  std::filesystem::create_directory_symlink(pack / "files" / "loop", pack / "files" / "loop");
  // Starts as true, so the false below must come from ListPackFiles.
  bool ok = true;
  (void)ListPackFiles(pack / "files" / "loop", ok);
  EXPECT_FALSE(ok);
  test::WriteFile(mods_ / kEnabledListName, "looped\n");
  EXPECT_EQ(Read().packs[0].state, ModPackState::kUnreadable);
  // An unreadable pack stays on.
  EXPECT_EQ(EnabledList(), "looped\n");
}

TEST_F(ModsTest, AModsFolderThatCannotBeListedLeavesTheListAlone) {
  WritePack("pack", "pack");
  test::WriteFile(mods_ / kEnabledListName, "pack\n");
  // Names can be opened, but not listed.
  fs::permissions(mods_, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_write |
                             fs::perms::others_exec);
  // Read finds no packs at all, which looks the same as every listed pack being gone. The folder
  // can still be written to, so the list stays because Read leaves it alone and not because a
  // write was denied.
  EXPECT_EQ(InChildProcess([&] { return Read().packs.empty(); }), 0);
  fs::permissions(mods_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(EnabledList(), "pack\n");
}

TEST_F(ModsTest, AGameFileThatCannotBeOpenedIsNotAnotherFile) {
  test::WriteFile(game_ / "intro.bin", kBase);
  // The file can still be found and its size read, but not opened. Its content is unknown, so it
  // must not be reported as differing, as a missing file is.
  fs::permissions(game_ / "intro.bin", fs::perms::none);
  test::WriteFile(temp_ / "intro.bin.delta", PatchHeader() + GoodOperations());
  const auto apply = [&] {
    const PatchResult result =
        ApplyPatch(game_ / "intro.bin", temp_ / "intro.bin.delta", temp_ / "made" / "intro.bin",
                   [](uint64_t) { return true; });
    return !result.ok && !result.game_file_differs && !result.bad_patch &&
           result.error == "cannot read the game file";
  };
  EXPECT_EQ(InChildProcess(apply), 0);
}

TEST_F(ModsTest, ARemovalThatCannotMoveThePackPutsItsLineBack) {
  WritePack("pack", "pack");
  ModPacks packs = Read();
  ASSERT_TRUE(SetModPackOn(packs, 0, true));
  const std::string before = EnabledList();
  // A leftover that the sweep cannot delete stands where the pack would be moved.
  const platform::Path stuck = mods_ / ".removing pack" / "stuck";
  // The file lies in a folder that is about to lose its write permission. It then cannot be
  // deleted, so ".removing pack" stays and is not empty, and the pack cannot be moved onto that
  // name.
  test::WriteFile(stuck / "file", "x");
  fs::permissions(stuck, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  // The child may run as nobody and must be able to write the list and move folders here.
  // Otherwise the removal would fail earlier, at the list, and not at the move.
  fs::permissions(mods_, fs::perms::all);
  const auto remove = [&] {
    const ModPackRemoval removal = RemoveModPack(packs, "pack");
    // The removal takes the pack's line out before the move and has to restore it after the
    // failure. A message without "enabled.txt" means that restoring worked. The record is checked
    // here because the child changes its own copy of it.
    return removal.status == ModPackRemoval::kNotDeleted &&
           removal.message.starts_with("cannot move ") &&
           removal.message.find("enabled.txt") == std::string::npos && packs.packs.size() == 1 &&
           packs.packs[0].is_on;
  };
  EXPECT_EQ(InChildProcess(remove), 0);
  // Write permission returns once the child is done, so that the leftover can be deleted again.
  fs::permissions(stuck, fs::perms::owner_all);
  EXPECT_TRUE(platform::Exists(mods_ / "pack" / "mod.toml"));
  EXPECT_EQ(EnabledList(), before);
}

}  // namespace
}  // namespace launcher
