/*
 * Covers downloadable content from both sides: packages read in place from a folder of the
 * player's, and copies installed under the game's title folder. Reading the library also rewrites
 * content_packages.txt, the list meant for the game, while dlc_library.txt keeps the folder and
 * the player's choices, so the tests compare both files byte for byte. Faults injected into file
 * operations show what survives when a step fails. The page tests do the same through key presses,
 * and the last test groups plain values without touching the disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/stfs_layout.h"
#include "launcher/dlc/choices.h"
#include "launcher/dlc/installed.h"
#include "launcher/dlc/library.h"
#include "launcher/pages/dlc/dlc_page.h"
#include "platform/file_faults.h"
#include "standin/authoring/package/package_writer.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

using authoring::PackageContents;
using platform::Exists;
using platform::Path;
using platform::Utf8FromPath;
using testing::ElementsAre;
using testing::EndsWith;

const std::map<std::string, std::string> kSongFiles = {{"ADL1.PAK.XEN", "song"}};

class DlcTest : public testing::Test {
 protected:
  // By default a package carries the marker file in its root, which makes it one for this game.
  Path AddPackage(std::string_view name, const PackageContents& contents = {.files = kSongFiles}) {
    test::WriteFile(dlc_ / name, authoring::WritePackage(contents));
    return dlc_ / name;
  }

  void Install(const std::string& name, const std::string& file, size_t bytes,
               std::string_view display_name = "") {
    test::WriteFile(title_ / "00000002" / name / file, std::string(bytes, 'x'));
    std::string header(264, '\0');
    // Writes the low byte of each two-byte, big-endian character, starting at 8. The 264 bytes
    // hold names of up to 128 characters.
    for (size_t i = 0; i < display_name.size(); ++i) header[9 + 2 * i] = display_name[i];
    test::WriteFile(title_ / "Headers/00000002" / (name + ".header"), header);
  }

  // Saves the folder first, because the library is read from wherever the saved choice points. The
  // read has a side effect that many tests check: it writes the game's list.
  DlcLibrary Read() {
    EXPECT_FALSE(SaveDlcLibraryFolder(game_, dlc_.path()));
    return ReadDlcLibrary(game_).value_or({});
  }

  // Builds the exact text expected, line ends included, so the order of the packages given
  // matters.
  std::string ListOf(const std::vector<Path>& packages) const {
    std::string text = "# Written by the launcher's DLC page: the packages of " +
                       Utf8FromPath(dlc_.path()) +
                       " turned on for this game, read where they are.\r\n";
    for (const Path& package : packages) text += Utf8FromPath(package) + "\r\n";
    return text;
  }

  // Opens the page, with the focus on the first group.
  const DlcModel& OpenPage() {
    const DlcPage& page = launcher_.app().Add<DlcPage>();
    launcher_.app().SetPage(PageId::kDlc, true);
    launcher_.Settle();
    // Dropping the folder on the window chooses it. The presses of Right that follow stop as soon
    // as the hints show that a group has the focus.
    launcher_.Drop(Utf8FromPath(dlc_.path()));
    launcher_.Settle();
    for (int i = 0; i < 4 && !launcher_.Hints().starts_with("Open or close"); ++i)
      Press(SDLK_RIGHT);
    return page.model();
  }

  void Press(SDL_Keycode key) {
    launcher_.Press(key);
    launcher_.Settle();
  }

  test::HeadlessLauncher launcher_;
  test::TempFolder dlc_;
  // The paths below build on one another and on launcher_, so the order of declaration has to
  // stay.
  const Path game_ = launcher_.app().game_folder;
  const Path title_ = game_ / "userdata/0000000000000000/48560001";
  const Path choices_ = title_ / "dlc_library.txt";
  const Path list_ = title_ / "content_packages.txt";
};

TEST_F(DlcTest, APackageIsJudgedByItsRootFilesAndItsType) {
  // The foreign title id does not matter: the marker file in the root decides. In b the same name
  // lies in a subfolder, so b is listed but is not for this game.
  const Path ours = AddPackage("a", {.title_id = 1, .files = kSongFiles});
  AddPackage("b", {.files = {{"songs/adl1.pak.xen", ""}}});
  AddPackage("c", {.content_type = 1, .files = kSongFiles});
  test::WriteFile(dlc_ / "d", "LIVE" + std::string(5900, '\0'));
  // Seven folders down is beyond the search, so this package is not found, although it is sound.
  AddPackage("1/2/3/4/5/6/7/too deep");

  const DlcLibrary library = Read();
  ASSERT_EQ(library.packages.size(), 2u);
  EXPECT_FALSE(library.packages[1].for_this_game);
  EXPECT_EQ(test::ReadFile(list_), ListOf({ours}));
}

// The second block of the table is block 170, which lies behind further hash tables.
TEST_F(DlcTest, TheFileTableIsFollowedThroughItsChainAndALoopEnds) {
  // Builds a package by hand whose file table starts in block 0 and goes on in the block named by
  // next. Block 170 sits at 170 + 3 with single hash tables and at 170 + 6 where each table is
  // stored twice.
  const auto write = [&](const char* name, bool single_tables, size_t link, size_t second,
                         uint8_t next) {
    constexpr size_t kDataStart = 0xA000, kBlock = 4096;
    std::vector<uint8_t> bytes(kDataStart + 180 * kBlock);
    const auto put = [&](size_t at, std::string_view text) { std::ranges::copy(text, &bytes[at]); };
    put(0, "PIRS");
    put(0x342, "\x97\x1A");
    bytes[0x347] = 2;
    bytes[0x37B] = single_tables;
    // For the loop, the table claims a huge number of blocks, so the count alone would not stop a
    // reader soon.
    put(0x37C, next ? "\x02" : "\xFF\xFF");
    // The low byte of block 0's link to its successor. With next at 0 the block points to itself,
    // and the marker further on is never reached.
    bytes[kDataStart + link] = next;
    put(kDataStart + second * kBlock, "adl1.pak.xen");
    bytes[kDataStart + second * kBlock + 0x28] = 12;
    // Marks the entry as lying in the root, where the marker has to be to count.
    put(kDataStart + second * kBlock + 0x32, "\xFF\xFF");
    test::WriteFile(dlc_ / name, bytes);
  };
  write("double", false, 23, 176, 170);
  write("loop", true, 23, 173, 0);
  write("single", true, 23, 173, 170);

  std::vector<bool> recognised;
  for (const DlcLibraryPackage& package : Read().packages)
    recognised.push_back(package.for_this_game);
  EXPECT_THAT(recognised, ElementsAre(true, false, true));
}

TEST_F(DlcTest, TheGamesListOutlivesAMissingFolderAndAnUnreadableChoice) {
  AddPackage("a");
  Read();
  const std::string list = test::ReadFile(list_);

  // A folder that cannot be found may come back, so the read succeeds, reports it missing and
  // leaves the list alone.
  ASSERT_FALSE(SaveDlcLibraryFolder(game_, dlc_ / "unplugged"));
  EXPECT_FALSE(ReadDlcLibrary(game_)->folder_found);
  ASSERT_FALSE(platform::Remove(choices_));
  // A folder in place of the choices file makes both reading and saving fail. That must not be
  // taken for having no choices.
  ASSERT_FALSE(platform::CreateFolders(choices_));
  EXPECT_FALSE(ReadDlcLibrary(game_));
  EXPECT_TRUE(SaveDlcLibraryFolder(game_, dlc_.path()));
  EXPECT_EQ(test::ReadFile(list_), list);

  // With no choices file at all the read succeeds, and the list goes away.
  ASSERT_FALSE(platform::Remove(choices_));
  EXPECT_TRUE(ReadDlcLibrary(game_));
  EXPECT_FALSE(Exists(list_));
}

// Only a read that fails keeps a line: a file that is no package now never can be switched off.
// Cut after its header, a package is still one, but its file table no longer shows the marker.
TEST_F(DlcTest, AFileThatIsNoLongerAPackageLosesItsLine) {
  const Path kept = AddPackage("kept");
  const std::string package = test::ReadFile(AddPackage("cut short"));
  std::string garbage(6000, '\0');
  // A fixed pattern, 0, 138, 25 and so on, that does not begin like a package and is the same in
  // each run.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919 % 251);
  const size_t header_size = common::stfs::header_field::kEndOfNames;
  const std::pair<const char*, std::string> kDamaged[] = {
      {"cut short", package.substr(0, 100)},
      {"garbage", garbage},
      {"a byte short of its header", package.substr(0, header_size - 1)},
      {"cut after its header", package.substr(0, header_size)},
  };
  // All four start as sound packages so that each has a line in the list to lose.
  for (const auto& [name, bytes] : kDamaged) AddPackage(name);
  Read();
  ASSERT_EQ(test::ReadFile(list_),
            ListOf({dlc_ / "a byte short of its header", dlc_ / "cut after its header",
                    dlc_ / "cut short", dlc_ / "garbage", kept}));

  for (const auto& [name, bytes] : kDamaged) test::WriteFile(dlc_ / name, bytes);
  const DlcLibrary library = Read();
  ASSERT_EQ(library.packages.size(), 2u);
  // Picks the package that is not kept, without relying on the order of the two.
  const DlcLibraryPackage& cut =
      library.packages[0].path == kept ? library.packages[1] : library.packages[0];
  EXPECT_EQ(cut.path, dlc_ / "cut after its header");
  EXPECT_FALSE(cut.for_this_game);
  EXPECT_EQ(test::ReadFile(list_), ListOf({kept}));
}

TEST_F(DlcTest, AFolderReadInPartCanBeSwitchedAndKeepsTheListOfWhatWasNotRead) {
  const Path unseen = AddPackage("Away/Pack A"), seen = AddPackage("Here/Pack B");
  Read();
  ASSERT_EQ(test::ReadFile(list_), ListOf({unseen, seen}));

  // The listing of "Away", which follows those of the choices and of the folder, fails once.
  platform::ArmFileFault(std::numeric_limits<uint64_t>::max(), platform::FileFault::kFail);
  ASSERT_TRUE(ReadDlcLibraryFile(game_));
  const uint64_t before_walk = platform::CountedFileOperations();
  // One operation after the choices lists the chosen folder, and the second lists Away.
  platform::ArmFileFault(before_walk + 2, platform::FileFault::kFail);
  DlcLibrary library = ReadDlcLibrary(game_).value_or({});
  // Step 0 never comes, which disarms the fault.
  platform::ArmFileFault(0, platform::FileFault::kFail);

  EXPECT_TRUE(library.folder_found);
  ASSERT_EQ(library.packages.size(), 1u);
  EXPECT_EQ(library.packages[0].path, seen);
  // The line of the package that could not be seen is kept, behind those that were read.
  EXPECT_EQ(test::ReadFile(list_), ListOf({seen, unseen}));

  const size_t first[] = {0};
  EXPECT_FALSE(SetDlcPackagesOn(game_, library, first, false));
  EXPECT_FALSE(library.packages[0].on);
  // The library in memory does not contain the unseen package, yet switching another one off must
  // not drop its line.
  EXPECT_EQ(test::ReadFile(list_), ListOf({unseen}));
}

TEST_F(DlcTest, SwitchingOnThePageKeepsOnlyDeparturesAndRevertsWhenItCannotWrite) {
  const Path first = AddPackage("Songs/Pack 1"), second = AddPackage("Songs/Pack 2");
  const DlcModel& model = OpenPage();
  Press(SDLK_DOWN);
  EXPECT_EQ(launcher_.Hints(), "Turn on or off, More info, Back");
  Press(SDLK_RETURN);
  EXPECT_THAT(test::ReadFile(choices_), EndsWith("\r\noff=Songs\\Pack 1\r\n"));
  EXPECT_EQ(test::ReadFile(list_), ListOf({second}));

  // A folder under the name of the temporary file keeps the list from being written. The switch
  // must then fall back in the model and in the choices file alike.
  ASSERT_FALSE(platform::CreateFolders(title_ / "content_packages.txt.tmp"));
  Press(SDLK_RETURN);
  EXPECT_FALSE(model.groups()[0].rows[0].is_on);
  EXPECT_THAT(test::ReadFile(choices_), EndsWith("Pack 1\r\n"));
  ASSERT_FALSE(platform::Remove(title_ / "content_packages.txt.tmp"));

  Press(SDLK_UP);
  EXPECT_EQ(launcher_.Hints(), "Open or close, Turn all on, More info, Back");
  Press(SDLK_F);
  // With everything on, the folder is the last line: being on is the default and is not written
  // down.
  EXPECT_THAT(test::ReadFile(choices_), EndsWith("folder=" + Utf8FromPath(dlc_.path()) + "\r\n"));
  EXPECT_EQ(test::ReadFile(list_), ListOf({first, second}));
}

TEST_F(DlcTest, AnInstalledPackageOfAnotherGameIsOffUntilWantedAndGoesAtTheSecondPress) {
  // The file data is not the marker, so this copy belongs to another game, and opening the page
  // moves it to Disabled DLC.
  Install("other", "data", 10);
  const Path turned_on = title_ / "Disabled DLC/turned on by the player.txt";
  OpenPage();
  EXPECT_TRUE(Exists(title_ / "Disabled DLC/other/data"));

  Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  EXPECT_EQ(test::ReadFile(turned_on), "other\r\n");
  EXPECT_TRUE(ListInstalledDlc(game_)->at(0).is_on);

  // The first press just asks; the copy must still be there until the second.
  Press(SDLK_F);
  EXPECT_TRUE(Exists(title_ / "00000002/other"));
  Press(SDLK_F);
  for (const Path& gone :
       {title_ / "00000002/other", title_ / "Headers/00000002/other.header", turned_on}) {
    EXPECT_FALSE(Exists(gone)) << gone;
  }
  // Joined to the content folder, such names would point at the folder itself or outside it, so
  // each must be refused with an error.
  for (const char* name : {"", "..", "../00000002", "c:"})
    EXPECT_TRUE(DeleteInstalledDlc(game_, name)) << name;
  EXPECT_TRUE(Exists(title_ / "00000002"));
}

// A later package of that name, made for another game, must not inherit the player's word.
TEST_F(DlcTest, ACopyDeletedElsewhereLeavesNeitherItsHeaderNorItsLine) {
  const Path turned_on = title_ / "Disabled DLC/turned on by the player.txt";
  Install("other", "data", 10, "Old");
  test::WriteFile(turned_on, "other\r\n");
  ASSERT_FALSE(platform::RemoveTree(title_ / "00000002/other"));

  // The missing folder is reported, but the header and the player's line are removed all the same.
  EXPECT_EQ(DeleteInstalledDlc(game_, "other"), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(Exists(title_ / "Headers/00000002/other.header"));
  EXPECT_FALSE(Exists(turned_on));

  test::WriteFile(title_ / "00000002/other/data", "another game's");
  const auto installed = ListInstalledDlc(game_).value_or({});
  ASSERT_EQ(installed.size(), 1u);
  // With the old header gone, the name falls back to that of the folder.
  EXPECT_EQ(installed[0].display_name, "other");
  EXPECT_TRUE(installed[0].turned_off_now);
}

// Whatever step fails, a copy counts as freed only when nothing of it is left on the disk, and
// then with its bytes.
TEST_F(DlcTest, FreeingCountsOnlyTheCopiesThatLeftTheDisk) {
  AddPackage("song");
  // Lets the first file operation fail, then the second and so on, until a run ends before
  // reaching the chosen step. By then each operation has failed once.
  for (uint64_t step = 1;; ++step) {
    Install("song", "adl1.pak.xen", 100);
    test::WriteFile(title_ / "00000002/song/songs/b.bin", "bee");
    const DlcLibrary library = Read();
    ASSERT_EQ(library.packages.at(0).copy_name, "song");

    platform::ArmFileFault(step, platform::FileFault::kFail);
    const FreedDlc freed = FreeDlcCopies(game_, library);
    // Has to be read before the next line arms anew and restarts the count.
    const bool reached = platform::CountedFileOperations() >= step;
    platform::ArmFileFault(0, platform::FileFault::kFail);

    // A copy passes through Deleted DLC on its way out, so remains there count as left over too.
    const bool left = Exists(title_ / "00000002/song") || Exists(title_ / "Deleted DLC/on/song");
    EXPECT_EQ(freed.copies_deleted, left ? 0 : 1) << "step " << step;
    EXPECT_EQ(freed.bytes_freed, left ? 0 : library.packages[0].copy_size) << "step " << step;
    if (!reached) break;
    // Clears what a failed step left behind, so that the next pass starts from the same state.
    ASSERT_FALSE(platform::RemoveTree(title_ / "00000002"));
    ASSERT_FALSE(platform::RemoveTree(title_ / "Deleted DLC"));
  }
}

TEST_F(DlcTest, ARenamedPackageMatchesACopyOfAboutItsSize) {
  std::vector<uint8_t> package =
      authoring::WritePackage({.display_name = "Song", .files = kSongFiles});
  // The lower bound fits whole-number arithmetic: 1,000,099 / 100 * 95 is 950,000, where an exact
  // 95 percent would be about 950,094. A copy larger than the package does not match.
  common::StoreBig<uint64_t>(&package[0x34C], 1'000'099);
  test::WriteFile(dlc_ / "renamed", package);
  for (const auto& [bytes, copy] : std::map<size_t, std::string>{
           {949'999, ""}, {950'000, "old"}, {1'000'099, "old"}, {1'000'100, ""}}) {
    Install("old", "adl1.pak.xen", bytes, "SONG");
    EXPECT_EQ(Read().packages.at(0).copy_name, copy) << bytes;
  }
}

TEST_F(DlcTest, ACopyIsFreedOnlyWhileItsOriginalIsSafe) {
  for (const char* name : {"changed", "gone", "safe"}) {
    AddPackage(name);
    Install(name, "adl1.pak.xen", 100);
  }
  const DlcLibrary library = Read();
  // While installed copies exist, the originals stay off the list, so the game does not get the
  // same songs twice.
  EXPECT_EQ(test::ReadFile(list_), ListOf({}));
  test::WriteFile(dlc_ / "changed", "LIVE");
  ASSERT_FALSE(platform::Remove(dlc_ / "gone"));

  // The library was read before two of the originals were spoiled, so freeing has to look at each
  // original on disk again.
  const FreedDlc freed = FreeDlcCopies(game_, library);
  EXPECT_EQ(freed.copies_deleted, 1);
  EXPECT_EQ(freed.bytes_freed, 100u);
  EXPECT_EQ(test::ReadTree(title_ / "00000002").size(), 2u);
  Read();
  EXPECT_EQ(test::ReadFile(list_), ListOf({dlc_ / "safe"}));

  // The original now lies inside the very copy it matches; freeing that copy would delete both.
  const Path inside = title_ / "00000002/gone/gone";
  test::WriteFile(inside, test::ReadFile(dlc_ / "safe"));
  ASSERT_FALSE(SaveDlcLibraryFolder(game_, inside.parent_path()));
  EXPECT_EQ(FreeDlcCopies(game_, *ReadDlcLibrary(game_)).copies_deleted, 0);
  EXPECT_TRUE(Exists(inside));
}

TEST_F(DlcTest, EscapeAnswersTheQuestionOfFreeingCopiesWithNo) {
  AddPackage("song");
  Install("song", "adl1.pak.xen", 100);
  const DlcModel& model = OpenPage();
  for (const SDL_Keycode key : {SDLK_LEFT, SDLK_UP, SDLK_RETURN}) Press(key);
  // The question opens with the focus on Cancel.
  ASSERT_EQ(launcher_.Hints(), "Cancel");
  Press(SDLK_ESCAPE);
  EXPECT_FALSE(launcher_.app().dialogs.confirm());
  EXPECT_FALSE(model.freed());
  EXPECT_TRUE(Exists(title_ / "00000002/song/adl1.pak.xen"));
}

TEST_F(DlcTest, GroupsFoldFromThirteenRows) {
  for (int i = 0; i < 12; ++i) AddPackage(std::to_string(i));
  OpenPage();
  Press(SDLK_DOWN);
  EXPECT_EQ(launcher_.Hints(), "Turn on or off, More info, Back");
  Press(SDLK_UP);

  // The thirteenth package makes the group start folded, so Down finds no row to enter and the
  // focus stays on the heading.
  launcher_.Drop(Utf8FromPath(AddPackage("12")));
  launcher_.Settle();
  Press(SDLK_DOWN);
  EXPECT_EQ(launcher_.Hints(), "Open or close, Turn all off, More info, Back");
}

TEST(DlcGroupsTest, ComeInOrderUnderTheirCommonestName) {
  const DlcLibraryPackage packages[] = {
      {.title_id = 0xAB},
      {.title_id = 2, .title_name = "Zither", .for_this_game = true},
      {.title_id = 2, .title_name = "Yodel"},
      {.title_id = 3, .title_name = "Copied", .copy_name = "copy"},
      {.title_id = 0x48560001, .title_name = "This"},
  };
  const InstalledDlc installed[] = {{"b", "alpha"}, {"copy", "Zeta"}};
  const std::vector<DlcPageGroup> groups = GroupDlc(packages, installed, "Installed");

  std::vector<std::string> labels;
  for (const DlcPageGroup& group : groups) labels.push_back(group.label);
  // This game comes first, then the installed copies. Zither and Yodel occur once each, and the
  // tie goes to the alphabetically first. A title without a name shows its number in eight hex
  // digits.
  ASSERT_THAT(labels, ElementsAre("This", "Installed", "Yodel", "000000AB"));
  EXPECT_EQ(groups[1].rows[0].name, "Zeta");
  EXPECT_TRUE(groups[1].rows[0].also_in_folder);

  // Nothing shows as less than 1 MB. One byte short of a gigabyte still counts in megabytes, and
  // 5,000,000,000 / 2^30 is 4.66, rounded to 4,7 with the separator given.
  EXPECT_EQ(FormatSize(0, "."), "1 MB");
  EXPECT_EQ(FormatSize(1'073'741'823, "."), "1024 MB");
  EXPECT_EQ(FormatSize(5'000'000'000, ","), "4,7 GB");
}

}  // namespace
}  // namespace launcher
