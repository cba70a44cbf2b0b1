// What takes symbolic links, or names that Windows does not allow.

#include <gtest/gtest.h>

#include "launcher/dlc/choices.h"
#include "launcher/dlc/folders.h"
#include "launcher/dlc/installed.h"
#include "launcher/dlc/library.h"
#include "standin/authoring/package/package_writer.h"
#include "tests/support/files.h"

namespace launcher {
namespace {

using platform::Path;

// Two temporary folders stand for the game and the library the player chose. The platform and DLC
// calls that change something return an error, so EXPECT_FALSE on them means success.
class PosixDlcTest : public testing::Test {
 protected:
  void AddPackage(std::string_view name) {
    test::WriteFile(dlc_ / name, authoring::WritePackage({.files = {{kDlcMarkerFile, "song"}}}));
  }

  void InstallLink(const Path& name, const Path& target) {
    // Creating a symlink does not create its parent folders, so they must exist first. The target
    // need not exist, which lets a test install a dangling link.
    ASSERT_FALSE(platform::CreateFolders((ContentFolder(game_.path()) / name).parent_path()));
    std::filesystem::create_symlink(target, ContentFolder(game_.path()) / name);
  }

  DlcLibrary Read() {
    EXPECT_FALSE(SaveDlcLibraryFolder(game_.path(), dlc_.path()));
    // A failed read becomes an empty library, so callers have to check what is in it before
    // relying on it.
    return ReadDlcLibrary(game_.path()).value_or({});
  }

  test::TempFolder game_, dlc_;
};

// The first entry is a link to a whole folder, whose marker is found through the link. The second
// is a real folder whose marker is a link to nothing, so it does not count as this game's.
TEST_F(PosixDlcTest, RemovingALinkedPackageLeavesWhatTheLinkLeadsTo) {
  test::WriteFile(dlc_ / kDlcMarkerFile, "song");
  InstallLink("linked", dlc_.path());
  InstallLink(Path("no marker") / kDlcMarkerFile, dlc_ / "gone");

  const auto installed = ListInstalledDlc(game_.path()).value_or({});
  ASSERT_EQ(installed.size(), 2u);
  EXPECT_TRUE(installed[0].for_this_game);
  EXPECT_FALSE(installed[1].for_this_game);

  EXPECT_FALSE(DeleteInstalledDlc(game_.path(), "linked"));
  EXPECT_FALSE(platform::Exists(ContentFolder(game_.path()) / "linked"));
  EXPECT_EQ(test::ReadFile(dlc_ / kDlcMarkerFile), "song");
}

TEST_F(PosixDlcTest, ACopyIsKeptWhenItsOriginalIsALinkIntoIt) {
  const Path inside = ContentFolder(game_.path()) / "song" / "package";
  test::WriteFile(inside, authoring::WritePackage({.files = {{kDlcMarkerFile, "song"}}}));
  std::filesystem::create_symlink(inside, dlc_ / "song");

  const DlcLibrary library = Read();
  // The copy is recognised, so the zero below comes from the refusal to delete it and not from a
  // missed match. Deleting it would leave the library's link without its data.
  ASSERT_EQ(library.packages.at(0).copy_name, "song");
  EXPECT_EQ(FreeDlcCopies(game_.path(), library).copies_deleted, 0);
  EXPECT_TRUE(platform::Exists(inside));
}

TEST_F(PosixDlcTest, ANameWithALineBreakReachesNoList) {
  for (const char* name : {"plain", "two\nlines", "two\rlines/song"}) AddPackage(name);
  const DlcLibrary library = Read();
  ASSERT_EQ(library.packages.size(), 1u);
  EXPECT_EQ(library.packages[0].relative_path, "plain");

  // The refused save must leave the folder that Read saved earlier in place.
  EXPECT_TRUE(SaveDlcLibraryFolder(game_.path(), dlc_ / "x\nfolder=y"));
  EXPECT_EQ(ReadDlcLibraryFolder(game_.path()), dlc_.path());
}

}  // namespace
}  // namespace launcher
