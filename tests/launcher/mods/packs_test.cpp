/*
 * Checks how packs are read from disk, switched on and off, and deleted, and how the enabled list
 * follows. ReadModPacks gives a ModPacks record, which SetModPackOn and RemoveModPack change
 * together with the file, so most tests look at both. Packs are switched by their index in the
 * record, which is the order of their folders, and removed by folder name. Failures are provoked
 * with real files, such as a folder standing where a file is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/strings.h"
#include "launcher/mods/remove_pack.h"
#include "tests/launcher/mods/mods_fixture.h"
#include "tests/launcher/mods/patch_fixture.h"

namespace launcher {
namespace {

using platform::Exists;

// The reference points into `packs`, so it holds until that list changes, as it does when a pack
// is removed. The name must match in case too.
const ModPack& Find(const ModPacks& packs, std::string_view folder) {
  const auto pack = std::ranges::find(packs.packs, folder, &ModPack::folder);
  EXPECT_NE(pack, packs.packs.end()) << folder;
  return *pack;
}

TEST_F(ModsTest, PacksGoOnInTheOrderOfTheirFolders) {
  // Written out of order and in mixed case. The order expected ignores case: alpha, Alpha2, Beta,
  // where a comparison of bytes would put Alpha2 and Beta before alpha.
  for (const char* folder : {"Beta", "alpha", "Alpha2"}) WritePack(folder, folder);
  ModPacks packs = Read();
  ASSERT_EQ(packs.packs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(SetModPackOn(packs, i, true));
  EXPECT_EQ(EnabledList(), std::string(kEnabledHeader) + "alpha\nAlpha2\nBeta\n");
  EXPECT_EQ(std::string_view(kEnabledHeader).size(), 155u);
  EXPECT_EQ(packs.CountOn(), 3u);
  EXPECT_EQ(Find(packs, "alpha").files, std::vector<std::string>{"about/version.txt"});
}

TEST_F(ModsTest, AHandWrittenListOfReadyPacksIsLeftAsItIs) {
  WritePack("one", "one");
  WritePack("two", "two");
  // The list has what an editor may leave: a UTF-8 byte order mark before the first name, CRLF
  // line ends, a comment, a blank line, spaces around a name and the same name twice. Both packs
  // must be found on, and the file must keep its bytes, as nothing in it needs dropping.
  const std::string by_hand = "\xEF\xBB\xBFtwo\r\n# mine\r\n\r\n  one  \r\none\r\n";
  test::WriteFile(mods_ / kEnabledListName, by_hand);
  ModPacks packs = Read();
  EXPECT_TRUE(packs.packs[0].is_on && packs.packs[1].is_on);
  EXPECT_EQ(EnabledList(), by_hand);

  // Index 1 is "two". The first real change writes the list anew, so the comment and the byte
  // order mark give way to the header and the doubled "one" becomes a single line.
  ASSERT_TRUE(SetModPackOn(packs, 1, false));
  EXPECT_EQ(EnabledList(), std::string(kEnabledHeader) + "one\n");
}

TEST_F(ModsTest, NamesWithoutAReadyPackAreDropped) {
  WritePack("kept", "kept");
  WritePack("patched", "patched");
  test::WriteFile(mods_ / "patched" / "patches" / "a.bin.delta", "not a patch");
  test::WriteFile(mods_ / kEnabledListName, "kept\npatched\ngone\n");
  const ModPacks packs = Read();
  // Both names leave the list, but only the pack that still has a folder is reported: "patched" is
  // there with a broken patch, while "gone" has nothing to show. Read rewrites the file by itself
  // here.
  EXPECT_EQ(packs.switched_off, std::vector<std::string>{"patched"});
  EXPECT_EQ(EnabledList(), std::string(kEnabledHeader) + "kept\n");
}

TEST_F(ModsTest, EachPackSaysWhatIsWrongWithIt) {
  const std::string title = "title_id = " + std::string(common::kTitleIdText) + "\n";
  // Gives the folder a file as well, so that a verdict on the pack comes from its manifest or its
  // name and not from a lack of files.
  const auto manifest = [&](const std::string& folder, const std::string& text) {
    test::WriteFile(mods_ / folder / "mod.toml", text);
    test::WriteFile(mods_ / folder / "files" / "f", "f");
  };
  // A manifest without an id is judged like one that is not there: kNoManifest.
  manifest("no_id", "format = 1\n" + title);
  manifest("newer", "format = 2\nid = x\n" + title);
  // The title is not valid hex, and the pack still counts as one of another game, with the text
  // shown as it was written.
  manifest("other", "format = 1\nid = x\ntitle_id = 0x1234zz\n");
  // The title may have an 0x prefix and small letters and still be this game's.
  manifest("lower", "format = 1\nid = x\ntitle_id = 0x" + common::ToLower(common::kTitleIdText));
  manifest("CAPS", "format = 1\nid = x\n" + title);
  // The manifest is found whatever the case of its name, also where file names are case-sensitive.
  ASSERT_FALSE(platform::Rename(mods_ / "CAPS" / "mod.toml", mods_ / "CAPS" / "MOD.TOML"));
  test::WriteFile(mods_ / "empty" / "mod.toml", "format = 1\nid = x\n" + title);
  // A line that starts with # is a comment in the enabled list, so a folder of that name could not
  // be listed there.
  manifest("#hash", "format = 1\nid = x\n" + title);
  manifest(".hidden", "format = 1\nid = x\n" + title);

  const ModPacks packs = Read();
  // Eight folders were written. The one that starts with a dot is left out altogether, which gives
  // seven. Several share the id x, and that stops none of them from being ready.
  EXPECT_EQ(packs.packs.size(), 7u);
  const struct {
    const char* folder;
    ModPackState state;
    ModPackProblem problem;
    std::string detail;
  } cases[] = {
      {"no_id", ModPackState::kUnusable, ModPackProblem::kNoManifest, ""},
      {"newer", ModPackState::kUnusable, ModPackProblem::kNewerFormat, "2"},
      {"other", ModPackState::kOtherGame, ModPackProblem::kNone, "0x1234zz"},
      {"lower", ModPackState::kReady, ModPackProblem::kNone, ""},
      {"CAPS", ModPackState::kReady, ModPackProblem::kNone, ""},
      {"empty", ModPackState::kUnusable, ModPackProblem::kNoFiles, ""},
      {"#hash", ModPackState::kUnusable, ModPackProblem::kBadFolderName, ""},
  };
  for (const auto& expected : cases) {
    const ModPack& pack = Find(packs, expected.folder);
    EXPECT_EQ(pack.state, expected.state) << expected.folder;
    EXPECT_EQ(pack.problem, expected.problem) << expected.folder;
    EXPECT_EQ(pack.detail, expected.detail) << expected.folder;
  }
}

// Only a pack with patches needs prepared.txt; one that cannot be read says which file it was.
TEST_F(ModsTest, AnUnreadablePackNamesWhatCouldNotBeRead) {
  test::WriteFile(game_ / "songs" / "intro.bin", kBase);
  for (const char* folder : {"plain", "patched"}) {
    WritePack(folder, folder);
    // A folder of this name exists but cannot be read as a file, which sets it apart from a record
    // that is merely missing.
    ASSERT_FALSE(platform::CreateFolders(mods_ / folder / "prepared.txt"));
  }
  test::WriteFile(mods_ / "patched" / "patches" / "songs" / "intro.bin.delta",
                  PatchHeader() + GoodOperations());

  ModPacks packs = Read();
  EXPECT_EQ(Find(packs, "patched").state, ModPackState::kUnreadable);
  EXPECT_EQ(Find(packs, "patched").detail, "prepared.txt");
  ASSERT_EQ(Find(packs, "plain").state, ModPackState::kReady);
  // Index 1 is "plain", since "patched" sorts before it.
  EXPECT_TRUE(SetModPackOn(packs, 1, true));
  EXPECT_EQ(EnabledList(), std::string(kEnabledHeader) + "plain\n");
}

TEST_F(ModsTest, DeletingAPackThatIsOnTakesItsLineAndSweepsLeftovers) {
  WritePack("doomed", "doomed");
  WritePack("stays", "stays");
  // A pack on its way out goes by the name ".removing " and its folder. This one is from an
  // earlier deletion, and the next removal must clear it along with its own.
  test::WriteFile(mods_ / ".removing old" / "x", "left by a deletion that stopped");
  ModPacks packs = Read();
  ASSERT_TRUE(SetModPackOn(packs, 0, true) && SetModPackOn(packs, 1, true));

  const ModPackRemoval removal = RemoveModPack(packs, "doomed");
  EXPECT_EQ(removal.status, ModPackRemoval::kDeleted) << removal.message;
  EXPECT_FALSE(Exists(mods_ / "doomed"));
  EXPECT_FALSE(Exists(mods_ / ".removing doomed"));
  EXPECT_FALSE(Exists(mods_ / ".removing old"));
  EXPECT_EQ(EnabledList(), std::string(kEnabledHeader) + "stays\n");
  // The record is updated with the disk, so a second removal of the same folder finds no pack in
  // it.
  ASSERT_EQ(packs.packs.size(), 1u);
  EXPECT_EQ(packs.packs[0].folder, "stays");
  EXPECT_EQ(RemoveModPack(packs, "doomed").message, "no such pack");
}

TEST_F(ModsTest, AListThatCannotBeWrittenPutsEverythingBack) {
  WritePack("pack", "pack");
  ModPacks packs = Read();
  ASSERT_TRUE(SetModPackOn(packs, 0, true));
  const std::string before = EnabledList();
  // The new list is first written under this name, and a folder in its place makes that write
  // fail.
  ASSERT_FALSE(platform::CreateFolders(mods_ / "enabled.txt.tmp"));

  // is_on must go back to what the file still says, or the record and the list would disagree.
  EXPECT_FALSE(SetModPackOn(packs, 0, false));
  EXPECT_TRUE(packs.packs[0].is_on);
  // The pack is on, so its line has to leave the list before its folder may go. As the list cannot
  // be written, the removal stops with the pack untouched.
  const ModPackRemoval removal = RemoveModPack(packs, "pack");
  EXPECT_EQ(removal.status, ModPackRemoval::kNotDeleted);
  EXPECT_EQ(removal.message, "enabled.txt not written");
  EXPECT_TRUE(Exists(mods_ / "pack" / "mod.toml"));
  EXPECT_TRUE(packs.packs[0].is_on);
  EXPECT_EQ(EnabledList(), before);
}

TEST_F(ModsTest, OnlyAReadyPackGoesOn) {
  WritePack("patched", "patched");
  test::WriteFile(mods_ / "patched" / "patches" / "a.bin.delta", "not a patch");
  ModPacks packs = Read();
  EXPECT_FALSE(SetModPackOn(packs, 0, true));
  // There is one pack, so index 1 is past the end and is refused instead of read. Neither refusal
  // may create the list.
  EXPECT_FALSE(SetModPackOn(packs, 1, true));
  EXPECT_FALSE(Exists(mods_ / kEnabledListName));
}

}  // namespace
}  // namespace launcher
