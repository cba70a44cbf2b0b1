#include "platform/files.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/file_faults.h"
#include "tests/support/files.h"

namespace platform {
namespace {

TEST(FilesTest, MissingAndUnreadableAreToldApart) {
  const test::TempFolder folder;
  ASSERT_FALSE(CreateFolders(folder / "in the way"));

  EXPECT_TRUE(IsMissing(ReadFileText(folder / "absent").error()));
  EXPECT_TRUE(IsMissing(ReadFileText(folder / "absent/below").error()));
  EXPECT_TRUE(IsMissing(ListFolder(folder / "absent").error()));

  const auto unreadable = ReadFileText(folder / "in the way");
  EXPECT_FALSE(unreadable);
  EXPECT_FALSE(IsMissing(unreadable.error()));
}

TEST(FilesTest, LongAndForeignPathsWork) {
  const test::TempFolder folder;
  const Path deep = folder / "Lieder für 音" / std::string(150, 'a') / std::string(150, 'b');
  const Path original = deep / PathFromUtf8("é.txt");
  constexpr FileTime kTime = 133'541'136'001'234'500;

  ASSERT_FALSE(CreateFolders(deep));
  ASSERT_FALSE(WriteWholeFile(original, "contents"));
  ASSERT_FALSE(SetModifiedTime(original, kTime));
  ASSERT_FALSE(CopyOneFile(original, deep / "copy"));
  ASSERT_FALSE(Rename(deep / "copy", deep / "moved"));

  EXPECT_EQ(test::ReadTree(deep),
            (std::map<std::string, std::string>{{"moved", "contents"}, {"é.txt", "contents"}}));
  EXPECT_EQ(Stat(deep / "moved")->modified, kTime);
  EXPECT_FALSE(RemoveTree(folder / "Lieder für 音"));
  EXPECT_TRUE(ListFolder(folder.path())->empty());
}

TEST(FilesTest, ReadsPastFourGibibytesAndStopsAtTheEnd) {
  const test::TempFolder folder;
  constexpr uint64_t kOffset = 0x1'0000'0010;
  auto file = File::Open(folder / "sparse", File::Mode::kCreateNew);
  ASSERT_TRUE(file);
  ASSERT_FALSE(file->Seek(kOffset));
  ASSERT_FALSE(file->Write("ab"));

  std::array<uint8_t, 4> bytes{};
  EXPECT_EQ(*file->ReadAt(kOffset, bytes), 2u);
  EXPECT_EQ(bytes[1], 'b');
  EXPECT_EQ(*file->ReadAt(kOffset + 100, bytes), 0u);
  EXPECT_FALSE(File::Open(folder / "sparse", File::Mode::kCreateNew));
}

TEST(FilesTest, AFileIsNoFolderToCreate) {
  const test::TempFolder folder;
  test::WriteFile(folder / "file", "");
  EXPECT_TRUE(CreateFolders(folder / "file"));
  EXPECT_TRUE(CreateFolders(folder / "file/below"));
  EXPECT_TRUE(CreateFolder(folder / "file"));
}

TEST(FilesTest, OneFolderIsMadeOnlyInAParentThatIsThere) {
  const test::TempFolder folder;
  EXPECT_FALSE(CreateFolder(folder / "one"));
  EXPECT_FALSE(CreateFolder(folder / "one"));
  EXPECT_TRUE(IsMissing(CreateFolder(folder / "absent/below")));
  EXPECT_FALSE(Exists(folder / "absent"));
}

// A reader fails at the step armed, and a writer's steps are not counted, so that a test of a
// reader reaches each of its reads in turn.
TEST(FilesTest, AReadFaultFailsTheOpenListingOrReadArmedAndCountsNothingElse) {
  const test::TempFolder folder;
  test::WriteFile(folder / "file", "text");
  const std::array<std::string_view, 4> expected = {"open", "read", "list", "none"};
  for (uint64_t step = 1; step <= expected.size(); ++step) {
    ArmFileFault(step, FileFault::kFailRead);
    EXPECT_FALSE(WriteWholeFile(folder / "written", "new"));
    std::string_view failed = "none";
    const auto file = File::Open(folder / "file");
    if (!file) {
      failed = "open";
    } else {
      std::array<uint8_t, 8> buffer;
      if (!file->ReadAt(0, buffer)) failed = "read";
    }
    if (failed == "none" && !ListFolder(folder.path())) failed = "list";
    const uint64_t counted = CountedFileOperations();
    ArmFileFault(0, FileFault::kFail);
    EXPECT_EQ(failed, expected[step - 1]) << "step " << step;
    EXPECT_EQ(counted, std::min<uint64_t>(step, 3));
  }
}

}  // namespace
}  // namespace platform
