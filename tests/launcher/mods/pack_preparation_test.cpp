/*
 * Runs ModPackPreparation on real files: a patch under patches is applied to the game's file and
 * the result lands under files. The fixture lays out one good patch and its base file, and each
 * test spoils or changes one thing before it starts the work. The work runs in the background, so
 * the tests poll its status, and then compare three places: the status, the record in prepared.txt
 * and what a new Read says of the pack.
 */
#include <gtest/gtest.h>

#include "launcher/mods/pack_preparation.h"
#include "launcher/mods/prepared_state.h"
#include "tests/launcher/mods/mods_fixture.h"
#include "tests/launcher/mods/patch_fixture.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using Status = ModPackPreparationStatus;

class PreparationTest : public ModsTest {
 protected:
  // The path below patches, less ".delta", names both the game file to read and the file to make:
  // patches/songs/intro.bin.delta turns songs/intro.bin of the game into files/songs/intro.bin of
  // the pack.
  PreparationTest() {
    test::WriteFile(pack_ / "mod.toml", "format = 1\nid = patched\ntitle_id = " +
                                            std::string(common::kTitleIdText) + "\n");
    test::WriteFile(pack_ / "patches" / "songs" / "intro.bin.delta",
                    PatchHeader() + GoodOperations());
    test::WriteFile(game_ / "songs" / "intro.bin", kBase);
  }

  Status Prepare() {
    preparation_.Start(mods_, game_, "patched");
    // Start returns before the work is done, so the final status has to be waited for. A wait that
    // runs out is recorded as a failure, and the status is still returned.
    EXPECT_TRUE(test::Eventually([&] { return preparation_.Status().state != Status::kRunning; }));
    return preparation_.Status();
  }

  std::string Prepared() const { return test::ReadFile(pack_ / "prepared.txt"); }

  const platform::Path pack_ = mods_ / "patched";
  const platform::Path made_ = pack_ / "files" / "songs" / "intro.bin";
  ModPackPreparation preparation_;
};

TEST_F(PreparationTest, MakesEachPatchOnceAndAgainWhenThePatchChanges) {
  EXPECT_EQ(Read().packs[0].state, ModPackState::kNeedsPreparing);
  EXPECT_EQ(Read().packs[0].bytes_to_prepare, kResult.size());
  Status status = Prepare();
  EXPECT_EQ(status.state, Status::kDone) << status.message;
  EXPECT_EQ(status.files_total, 1u);
  // Progress counts bytes read and bytes made: 35 of the base and 36 of the result give 71. The
  // size to prepare above is the 36 of the result alone.
  EXPECT_EQ(status.bytes_done, kBase.size() + kResult.size());
  EXPECT_EQ(test::ReadFile(made_), kResult);
  EXPECT_NE(Prepared().find("\nok "), std::string::npos);
  EXPECT_NE(Prepared().find(std::string(kResultSha256) + " songs/intro.bin\n"), std::string::npos);
  EXPECT_EQ(Read().packs[0].state, ModPackState::kReady);

  status = Prepare();
  EXPECT_EQ(status.state, Status::kDone);
  // A second run finds the result up to date and has no file to make, yet still ends as done.
  EXPECT_EQ(status.files_total, 0u);

  // The patch keeps its bytes and gets a time one second later. That alone makes the pack need
  // preparing again, so the modified time is part of what counts as a change.
  const auto info = platform::Stat(pack_ / "patches" / "songs" / "intro.bin.delta");
  ASSERT_FALSE(platform::SetModifiedTime(pack_ / "patches" / "songs" / "intro.bin.delta",
                                         info->modified + platform::kFileTimeUnitsPerSecond));
  EXPECT_EQ(Read().packs[0].state, ModPackState::kNeedsPreparing);
  EXPECT_EQ(Prepare().files_total, 1u);
}

TEST_F(PreparationTest, AnotherGameFileIsRecordedAndJudgedWithoutHashing) {
  // The file has the same 35 bytes in size, so the size check passes and the digest has to find
  // the difference.
  test::WriteFile(game_ / "songs" / "intro.bin", std::string(kBase.size(), 'x'));
  const Status status = Prepare();
  EXPECT_EQ(status.state, Status::kFailed);
  EXPECT_EQ(status.failure, Status::kGameFileDiffers);
  EXPECT_EQ(status.message, "the game file's SHA-256 differs");
  EXPECT_EQ(status.subject, "songs/intro.bin");
  EXPECT_NE(Prepared().find("\ndiffers "), std::string::npos);
  EXPECT_FALSE(platform::Exists(made_));
  const ModPack pack = Read().packs[0];
  EXPECT_EQ(pack.state, ModPackState::kOtherGameFiles);
  EXPECT_EQ(pack.detail, "songs/intro.bin");
}

TEST_F(PreparationTest, OnlyTheLeftoversOfItsOwnPatchesAreRemoved) {
  // The first name is that of a patch's target with ".part" and digits after it, so it counts as a
  // leftover. The second has the same form, but no patch makes files/song, so it belongs to the
  // pack and must stay.
  test::WriteFile(pack_ / "files" / "songs" / "intro.bin.part4321", "killed half way");
  test::WriteFile(pack_ / "files" / "song.part1", "the pack's own file");
  EXPECT_EQ(Prepare().state, Status::kDone);
  EXPECT_FALSE(platform::Exists(pack_ / "files" / "songs" / "intro.bin.part4321"));
  EXPECT_EQ(test::ReadFile(pack_ / "files" / "song.part1"), "the pack's own file");
}

TEST_F(PreparationTest, ABrokenPatchStopsThePlanBeforeAnythingIsMade) {
  // The good patch of the fixture is still in the pack, so the missing result shows that one bad
  // patch holds back the good one too.
  test::WriteFile(pack_ / "patches" / "a.bin.delta", "not a patch at all");
  const Status status = Prepare();
  EXPECT_EQ(status.failure, Status::kBrokenPack);
  EXPECT_EQ(status.subject, "a.bin");
  EXPECT_EQ(status.message, "not a patch");
  EXPECT_FALSE(platform::Exists(made_));
  EXPECT_EQ(Read().packs[0].problem, ModPackProblem::kNotAPatch);
}

TEST_F(PreparationTest, ACancelInTheMiddleLeavesThePackOff) {
  // 48 MiB take long enough to read that the poll below can see the work under way. Each 4096-byte
  // page starts with its own number cut to a char: page 1 gets 1, page 256 gets 0 again.
  std::string large(48 << 20, '\0');
  for (size_t i = 0; i < large.size(); i += 4096) large[i] = static_cast<char>(i >> 12);
  test::WriteFile(game_ / "big.bin", large);
  // Its digests do not matter: the cancel comes while the game file is read.
  test::WriteFile(pack_ / "patches" / "big.bin.delta",
                  PatchHeader(large.size(), kBaseSha256, 1, kResultSha256) + Data("x"));
  preparation_.Start(mods_, game_, "patched");
  ASSERT_TRUE(test::Eventually([&] { return preparation_.Status().bytes_done > 0; }));
  preparation_.Cancel();
  // The status is checked with no wait, so Cancel must have settled it by the time it returns.
  EXPECT_EQ(preparation_.Status().state, Status::kCancelled);
  EXPECT_FALSE(platform::Exists(pack_ / "files" / "big.bin"));
}

TEST_F(PreparationTest, WithoutTheGameFilesNothingIsMade) {
  // An empty path stands for a game folder that is not known. Prepare() cannot be used here, as it
  // passes game_.
  preparation_.Start(mods_, {}, "patched");
  ASSERT_TRUE(test::Eventually([&] { return preparation_.Status().state != Status::kRunning; }));
  EXPECT_EQ(preparation_.Status().message, "the game files were not found");
}

}  // namespace
}  // namespace launcher
