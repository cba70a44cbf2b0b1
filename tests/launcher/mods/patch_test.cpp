/*
 * Feeds ApplyPatch good, broken and interrupted patches and checks the result, the error text and
 * the two flags that tell a bad patch from a wrong game file. The fixture writes the base, and
 * each test supplies the patch and a progress callback, whose return value decides whether the
 * work goes on. Whatever goes wrong, an older target must keep its content and no temporary file
 * may stay beside it.
 */
#include <gtest/gtest.h>

#include "launcher/mods/patch.h"
#include "tests/launcher/mods/patch_fixture.h"
#include "tests/support/files.h"

namespace launcher {
namespace {

class PatchTest : public testing::Test {
 protected:
  PatchTest() { test::WriteFile(base_, kBase); }

  PatchResult Apply(const std::string& patch) {
    test::WriteFile(patch_, patch);
    return ApplyPatch(base_, patch_, target_, [](uint64_t) { return true; });
  }

  // The patch and the base lie in other folders, so a second entry here could only be something
  // ApplyPatch left behind.
  bool OnlyTheTargetIsLeft() const {
    const auto entries = platform::ListFolder(target_.parent_path());
    return entries && entries->size() == 1 && entries->front().name == "song.bin";
  }

  test::TempFolder temp_;
  const platform::Path base_ = temp_ / "game" / "song.bin";
  const platform::Path patch_ = temp_ / "song.bin.delta";
  const platform::Path target_ = temp_ / "files" / "song.bin";
};

TEST_F(PatchTest, MakesTheResultItDescribes) {
  // Nothing has made the target's folder yet, so ApplyPatch has to create it.
  const PatchResult result = Apply(PatchHeader() + GoodOperations());
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.result_sha256, kResultSha256);
  EXPECT_EQ(test::ReadFile(target_), kResult);
  EXPECT_TRUE(OnlyTheTargetIsLeft());
}

TEST_F(PatchTest, AnEmptyResultHasTheDigestOfNothing) {
  constexpr std::string_view kNothing =
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  // A result size of 0 is complete before the first operation, so a header with nothing after it
  // is a whole patch.
  const PatchResult result = Apply(PatchHeader(kBase.size(), kBaseSha256, 0, kNothing));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(test::ReadFile(target_), "");
}

TEST_F(PatchTest, BadPatchesAreRefusedAndKeepAnOlderTarget) {
  test::WriteFile(target_, "older");
  const std::string header = PatchHeader();
  // Makes 10 of the 36 bytes, so 26 are still to come. The cases with 27 go one over, and a COPY
  // of 27 from offset 0 lies within the 35 bytes of the base, so only the result's size can refuse
  // it.
  const std::string short_ops = Copy(0, 6) + Data("mods");
  // Each patch breaks one rule. The header cut to 87 bytes is one short. COPY from UINT64_MAX with
  // length 2 would wrap to an end of 1 if the two were simply added, so it must be refused without
  // trusting that sum. "RESULT" has the length of "result", which leaves the digest to notice it.
  // A base that does not fit sets game_file_differs and not bad_patch, as the patch itself may be
  // sound.
  const struct {
    std::string patch;
    std::string error;
    bool bad_patch;
    bool game_file_differs;
  } cases[] = {
      {header.substr(0, 87), "truncated patch: header", true, false},
      {"QZPFDLT2" + header.substr(8), "not a patch (magic)", true, false},
      {PatchHeader(kBase.size(), kBaseSha256, (uint64_t{16} << 30) + 1),
       "the result would be over 16 GiB", true, false},
      {PatchHeader(kBase.size() + 1), "the game file's size differs", false, true},
      {PatchHeader(kBase.size(), kResultSha256), "the game file's SHA-256 differs", false, true},
      {header, "truncated patch: the operations end early", true, false},
      {header + short_ops + "\1" + U64(2), "truncated patch: DATA", true, false},
      {header + short_ops + Data(""), "DATA of length 0", true, false},
      {header + short_ops + Data(std::string(27, 'x')), "DATA passes the result's size", true,
       false},
      {header + short_ops + std::string(1, '\0') + U64(1), "truncated patch: COPY", true, false},
      {header + short_ops + Copy(0, 0), "COPY of length 0", true, false},
      {header + short_ops + Copy(kBase.size(), 1), "COPY outside the base", true, false},
      {header + short_ops + Copy(UINT64_MAX, 2), "COPY outside the base", true, false},
      {header + short_ops + Copy(0, 27), "COPY passes the result's size", true, false},
      {header + short_ops + "\2", "unknown operation 2", true, false},
      {header + GoodOperations() + "!", "bytes after the last operation", true, false},
      {header + Copy(0, 6) + Data("mods") + Copy(11, 14) + Data("RESULT") + Copy(29, 6),
       "the result's SHA-256 differs", true, false},
  };
  for (const auto& expected : cases) {
    const PatchResult result = Apply(expected.patch);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, expected.error);
    EXPECT_EQ(result.bad_patch, expected.bad_patch) << expected.error;
    EXPECT_EQ(result.game_file_differs, expected.game_file_differs) << expected.error;
    // The target is compared after each case, so a refusal late in the patch, such as a wrong
    // final digest, must also leave the old file in place.
    EXPECT_EQ(test::ReadFile(target_), "older") << expected.error;
    EXPECT_TRUE(OnlyTheTargetIsLeft()) << expected.error;
  }
  EXPECT_EQ(Apply("").error, "truncated patch: header");
  EXPECT_EQ(ApplyPatch(base_, temp_ / "none", target_, [](uint64_t) { return true; }).error,
            "cannot read the patch");
  // A missing game file counts as a differing one, unlike a patch file that is missing.
  ASSERT_FALSE(platform::Remove(base_));
  const PatchResult missing = Apply(header + GoodOperations());
  EXPECT_EQ(missing.error, "the game file is missing");
  EXPECT_TRUE(missing.game_file_differs);
}

TEST_F(PatchTest, ACancelStopsAtTheNextChunkAndLeavesNoTemporaryFile) {
  test::WriteFile(target_, "older");
  test::WriteFile(patch_, PatchHeader() + GoodOperations());
  // With 0 the callback refuses its first call. With 35 + 7 = 42 it lets the whole base pass and
  // refuses once at least 7 bytes of the result are counted, so the cancel falls in the second
  // half of the work.
  for (const uint64_t stop_after : {uint64_t{0}, kBase.size() + 7}) {
    const PatchResult result =
        ApplyPatch(base_, patch_, target_, [&](uint64_t bytes) { return bytes < stop_after; });
    EXPECT_EQ(result.error, "cancelled");
    // A cancel says nothing about either file, so neither flag may be set.
    EXPECT_FALSE(result.bad_patch || result.game_file_differs);
    EXPECT_EQ(test::ReadFile(target_), "older");
    EXPECT_TRUE(OnlyTheTargetIsLeft());
  }
}

TEST_F(PatchTest, ProgressCountsTheBaseThenTheResult) {
  test::WriteFile(patch_, PatchHeader() + GoodOperations());
  uint64_t last = 0;
  ASSERT_TRUE(ApplyPatch(base_, patch_, target_, [&](uint64_t bytes) {
                // The count runs on from the base into the result and may repeat a value but not
                // fall. It ends at 35 + 36 = 71.
                EXPECT_GE(bytes, last);
                last = bytes;
                return true;
              }).ok);
  EXPECT_EQ(last, kBase.size() + kResult.size());
}

}  // namespace
}  // namespace launcher
