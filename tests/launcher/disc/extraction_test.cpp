/*
 * Unpacks a small disc image with one large file into a folder and compares the tree that results
 * with the files that went in. The constructor writes and lists the image, and the tests then run
 * ExtractIsoWorker directly or, in the last one, through IsoExtraction and its background worker.
 * The extraction relies on a listing made beforehand, which is why an image can shrink or vanish
 * in between.
 */
#include <gtest/gtest.h>

#include "launcher/disc/iso_extraction.h"
#include "standin/authoring/disc/disc_writer.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using State = IsoExtractionStatus::State;
using Tree = std::map<std::string, std::string>;

class ExtractionTest : public testing::Test {
 protected:
  ExtractionTest() {
    std::string& large = files_["songs/large.bin"];
    // Grows just past 8 MiB with running numbers, so that a misplaced piece would show in the
    // comparison.
    for (int i = 0; large.size() <= 8 << 20; ++i) large += std::to_string(i);
    authoring::DiscWriter disc;
    for (const auto& [path, contents] : files_) disc.AddText(path, contents);
    disc.AddFolder("nothing here");
    EXPECT_FALSE(disc.WriteImage(image_));
    EXPECT_EQ(XdvdfsImage::List(image_, listing_), XdvdfsImage::ListResult::kListed);
  }

  IsoExtractionStatus Extract() {
    // The empty stop token can never ask for a stop.
    return ExtractIsoWorker(image_, listing_, assets_, {}, [](const IsoExtractionStatus&) {});
  }

  IsoExtractionStatus CancelInTheLargeFile() {
    std::stop_source stop;
    return ExtractIsoWorker(image_, listing_, assets_, stop.get_token(), [&](const auto& status) {
      // The files before the large one hold 5 bytes in all, so the 8 MiB mark is reached inside it
      // and the stop comes while it is being written.
      if (status.bytes_done >= 8 << 20) stop.request_stop();
    });
  }

  bool AssetsIsAnEmptyFolder() const {
    const auto entries = platform::ListFolder(assets_);
    return entries && entries->empty();
  }

  // In the order of their data.
  Tree files_ = {{"DEFAULT.XEX", "XEX2"}, {"a/b/café", "latte"}, {"empty", ""}, {"zoo", "last"}};
  // Must be declared before the paths below, which are built from it.
  test::TempFolder temp_;
  const platform::Path image_ = temp_ / "game.iso";
  const platform::Path assets_ = temp_ / "assets";
  XdvdfsListing listing_;
};

TEST_F(ExtractionTest, EveryFileArrivesInDiscOrderWithTheExecutableLast) {
  std::vector<std::string> order;
  const auto result = ExtractIsoWorker(image_, listing_, assets_, {}, [&](const auto& status) {
    // Status comes many times for one file; just the changes of name are kept.
    if (order.empty() || order.back() != status.current_file) order.push_back(status.current_file);
  });
  EXPECT_EQ(result.state, State::kDone);
  EXPECT_EQ(result.bytes_done, listing_.total_bytes);
  EXPECT_EQ(result.current_file, "");
  EXPECT_TRUE(test::ReadTree(assets_) == files_);
  EXPECT_TRUE(platform::IsFolder(assets_ / "nothing here"));
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order.front(), "a/b/café");
  EXPECT_EQ(order[3], "zoo");
  EXPECT_EQ(order.back(), "DEFAULT.XEX");
}

TEST_F(ExtractionTest, CancellingTakesAwayOnlyWhatTheRunAdded) {
  EXPECT_EQ(CancelInTheLargeFile().state, State::kCancelled);
  EXPECT_TRUE(AssetsIsAnEmptyFolder());

  // Over a finished installation, a cancelled run must leave the earlier files whole, including
  // the large one it was in the middle of.
  ASSERT_EQ(Extract().state, State::kDone);
  EXPECT_EQ(CancelInTheLargeFile().state, State::kCancelled);
  EXPECT_TRUE(test::ReadTree(assets_) == files_);
}

TEST_F(ExtractionTest, AFileThatCannotBeWrittenIsNamed) {
  // A file named songs keeps the folder of that name from being made. What was unpacked before the
  // failure goes again, but this file stays.
  test::WriteFile(assets_ / "songs", "a file in the way");
  const auto status = Extract();
  EXPECT_EQ(status.state, State::kFailed);
  EXPECT_EQ(status.error_subject, platform::Utf8FromPath(assets_ / "songs" / "large.bin"));
  EXPECT_NE(status.error_message, "");
  EXPECT_EQ(test::ReadTree(assets_), (Tree{{"songs", "a file in the way"}}));
}

TEST_F(ExtractionTest, AnImageThatShrankSinceTheCheckIsNamed) {
  // Cut to 1 MiB after the listing was made, so reading runs out inside the large file. The error
  // then names the image and not the file being written.
  ASSERT_FALSE(platform::File::Open(image_, platform::File::Mode::kUpdate)->Resize(1 << 20));
  const auto status = Extract();
  EXPECT_EQ(status.state, State::kFailed);
  EXPECT_EQ(status.error_subject, platform::Utf8FromPath(image_));
  EXPECT_EQ(status.error_message, "Reached the end of the file");
  EXPECT_TRUE(AssetsIsAnEmptyFolder());
}

TEST_F(ExtractionTest, TheWorkerStartsAfreshAfterAFailureAndACancel) {
  IsoExtraction extraction;
  const auto has_ended = [&] { return extraction.Status().state != State::kRunning; };
  extraction.Start(temp_ / "vanished.iso", listing_, assets_);
  ASSERT_TRUE(test::Eventually(has_ended));
  EXPECT_EQ(extraction.Status().state, State::kFailed);
  // An image that cannot be opened must not leave an empty folder behind.
  EXPECT_FALSE(platform::Exists(assets_));

  extraction.Start(image_, listing_, assets_);
  extraction.Cancel();
  // Checked without waiting: when Cancel returns, the run has already ended.
  EXPECT_TRUE(has_ended());

  extraction.Start(image_, listing_, assets_);
  ASSERT_TRUE(test::Eventually(has_ended));
  EXPECT_EQ(extraction.Status().state, State::kDone);
  EXPECT_EQ(extraction.Status().error_message, "");
  EXPECT_TRUE(test::ReadTree(assets_) == files_);
}

}  // namespace
}  // namespace launcher
