/*
 * Checks how the launcher picks its two folders: the game data's from the command line or the
 * assets folder, and the user data's beside the program or in the fallback. Real temporary folders
 * stand for the program's own.
 */
#include "launcher/base/folders.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace launcher {
namespace {

using Arguments = std::vector<std::string>;

TEST(FoldersTest, OnlyAnArgumentWithAValueNamesTheGameData) {
  const test::TempFolder base, elsewhere;
  const std::pair<Arguments, platform::Path> cases[] = {
      {{"--game_data_root", platform::Utf8FromPath(elsewhere.path())}, elsewhere.path()},
      {{"--game_data_root", "first", "--game_data_root=last"}, base / "last"},
      {{"--game_data_root"}, {}},
      {{"--game_data_root="}, {}},
      {{"--game_data_root_old=x", "--x=--game_data_root=y"}, {}},
  };
  for (const auto& [arguments, root] : cases) {
    EXPECT_EQ(GameDataRoot(base.path(), arguments), root) << arguments[0];
    EXPECT_EQ(GameDataPresent(base.path(), arguments), !root.empty()) << arguments[0];
  }

  // This comes after the loop because the file gives the base folder game data of its own, and the
  // cases above that expect an empty root would then find it.
  test::WriteFile(base / "assets/DEFAULT.XEX", "");
  EXPECT_EQ(GameDataRoot(base.path(), Arguments{"--game_data_root"}), base / "assets");
}

TEST(FoldersTest, UserDataMovesToDocumentsForGoodWhenItCannotBeWritten) {
  const test::TempFolder writable, blocked;
  EXPECT_EQ(ResolveUserDataFolder(writable.path()), writable / "userdata");
  // Asking for the folder must not leave a trial file behind.
  EXPECT_TRUE(test::ReadTree(writable.path()).empty());

  test::WriteFile(blocked / "userdata", "a file is in the way");
  EXPECT_EQ(ResolveUserDataFolder(blocked.path()), FallbackDataFolder());
  ASSERT_FALSE(platform::Remove(blocked / "userdata"));
  // The obstacle is gone, but the answer stays the same: user data must not switch back to the
  // first folder once it has gone to the fallback.
  EXPECT_EQ(ResolveUserDataFolder(blocked.path()), FallbackDataFolder());
}

}  // namespace
}  // namespace launcher
