/*
 * Exercises the file helpers on real files: each test that touches the disk builds a small tree in
 * its own temporary folder, calls the helper and compares the outcome. The replacement tests read
 * the whole tree back, so a leftover temporary file fails them as surely as wrong contents do. The
 * fault-injection test also arms a fault outside its folder's scope of cleanup, in the platform
 * layer, and has to disarm it before anything else touches files.
 */
#include <gtest/gtest.h>

#include <thread>

#include "common/folders.h"
#include "common/game_files.h"
#include "common/replace_file.h"
#include "platform/file_faults.h"
#include "tests/common/fixtures.h"
#include "tests/support/files.h"

namespace common {
namespace {

using Tree = std::map<std::string, std::string>;

TEST(ReplaceFileTest, LeavesOnlyTheNewContents) {
  const test::TempFolder folder;
  test::WriteFile(folder / "save", "old and longer");
  EXPECT_FALSE(ReplaceFile(folder / "save", "new"));
  EXPECT_EQ(test::ReadTree(folder.path()), (Tree{{"save", "new"}}));
}

TEST(ReplaceFileTest, AFailedOrAbandonedReplacementChangesNothing) {
  const test::TempFolder folder;
  test::WriteFile(folder / "save", "old");
  // This makes save.tmp a folder with something in it, an obstacle on which the first ReplaceFile
  // below has to fail while leaving both it and the old save alone.
  test::WriteFile(folder / "save.tmp/in the way", "");
  test::WriteFile(folder / "folder/kept", "");
  const Tree before = test::ReadTree(folder.path());

  EXPECT_TRUE(ReplaceFile(folder / "save", "new"));
  EXPECT_TRUE(ReplaceFile(folder / "folder", "new"));
  // What Begin returns is a temporary that is destroyed at the end of this statement, after a
  // write but with no further step, so the half-written file must be gone by the time the tree is
  // read.
  EXPECT_FALSE(FileReplacement::Begin(folder / "save", ".part")->Write(AsBytes("half")));
  EXPECT_EQ(test::ReadTree(folder.path()), before);
}

// The launcher reads a player's files on other threads while it replaces them, and Windows
// refuses to replace a file that is open.
TEST(ReplaceFileTest, WaitsForAReaderToCloseTheFile) {
  using namespace std::chrono_literals;
  const test::TempFolder folder;
  test::WriteFile(folder / "save", "old");
  auto reader = platform::File::Open(folder / "save", platform::File::Mode::kRead);
  ASSERT_TRUE(reader);
  // The thread uses `reader` by reference. Being declared later, the jthread is destroyed, and so
  // joined, before `reader` goes away.
  std::jthread closer([&] {
    std::this_thread::sleep_for(50ms);  // As a reading of a few files takes.
    (void)reader->Close();
  });

  const std::error_code error = ReplaceFile(folder / "save", "new");
  EXPECT_FALSE(error) << platform::ErrorMessage(error);
  closer.join();
  EXPECT_EQ(test::ReadTree(folder.path()), (Tree{{"save", "new"}}));
}

// A failed flush or close leaves the new contents readable, so only what ReplaceFile returns tells
// that they may not last. Only the last step, the folder's flush after the rename, may fail unseen.
TEST(ReplaceFileTest, ReportsAFailureOfEveryStepBeforeTheNewContentsAreInPlace) {
  constexpr uint64_t kMoreThanItTakes = 1000;
  uint64_t steps;
  {
    const test::TempFolder folder;
    // A fault armed this far off is not reached, so the replacement succeeds and the counter tells
    // how many operations it took, which bounds the loop below.
    platform::ArmFileFault(kMoreThanItTakes, platform::FileFault::kFail);
    EXPECT_FALSE(ReplaceFile(folder / "save", "new"));
    steps = platform::CountedFileOperations();
    platform::ArmFileFault(0, platform::FileFault::kFail);
  }
  for (uint64_t step = 1; step <= steps; ++step) {
    const test::TempFolder folder;
    test::WriteFile(folder / "save", "old");
    // Armed only after the old file is written, so that step 1 is ReplaceFile's own first
    // operation, and disarmed before ReadTree, so that the check cannot run into the fault.
    platform::ArmFileFault(step, platform::FileFault::kFail);
    const std::error_code error = ReplaceFile(folder / "save", "new");
    platform::ArmFileFault(0, platform::FileFault::kFail);

    const Tree after = test::ReadTree(folder.path());
    if (error) {
      EXPECT_EQ(after, (Tree{{"save", "old"}})) << "step " << step;
    } else {
      EXPECT_EQ(step, steps) << "a failure of step " << step << " of " << steps << " is not told";
      EXPECT_EQ(after, (Tree{{"save", "new"}}));
    }
  }
}

TEST(FindGameFileTest, IgnoresCaseAndStaysBelowTheRoot) {
  const test::TempFolder folder;
  test::WriteFile(folder / "assets/Data/DEFAULT.XEX", "game");
  test::WriteFile(folder / "outside", "");
  const platform::Path root = folder / "assets";

  // The leading backslash stands for the root given, not for the drive's, and both the folder and
  // the file differ in case from those on disk.
  const auto found = FindGameFile(root, R"(\data\default.xex)");
  ASSERT_TRUE(found);
  EXPECT_EQ(test::ReadFile(*found), "game");
  // The file "outside" does exist beside the root, so a lookup that climbed out through ".." would
  // find it instead of reporting it missing.
  for (const char* path : {"data/other.xex", "../outside", R"(data\..\..\outside)", "C:/windows"}) {
    EXPECT_TRUE(platform::IsMissing(FindGameFile(root, path).error())) << path;
  }
}

TEST(GameDataRootTest, IsTheInstallationsAssetsWhenTheyHoldTheGame) {
  const test::TempFolder installation;
  EXPECT_EQ(FindGameDataRoot(installation.path()), platform::Path());
  test::WriteFile(installation / "assets/Default.xex", "");
  EXPECT_EQ(FindGameDataRoot(installation.path()), installation / "assets");
}

TEST(PathKeyTest, TellsInsideFromBeside) {
  const test::TempFolder folder;
  const std::wstring games = PathKey(folder / "Games");
  // The closing slash is what makes a prefix test sound: without it "games" would also be a prefix
  // of "games2".
  EXPECT_TRUE(games.ends_with(L"/games/"));
  EXPECT_TRUE(PathKey(folder / "games/x/../y").starts_with(games));
  EXPECT_FALSE(PathKey(folder / "games2").starts_with(games));
}

TEST(EmbeddedFilesTest, AreFoundByNameAndEndInAZero) {
  const EmbeddedFile* file = FindEmbeddedFile(test::Fixtures(), "embedded.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->text(), "inside");
  // STREQ reads on until a zero, past the length that text() gives, so it passes only if a zero
  // directly follows the contents.
  EXPECT_STREQ(file->text().data(), "inside");
}

}  // namespace
}  // namespace common
