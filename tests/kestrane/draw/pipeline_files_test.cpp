/*
 * Checks that the shaders and pipelines one run stores serve the next. A run lasts as long as its
 * rig: StartWithFiles begins one on files in the test's folder, and resetting rig_ ends it. The
 * log belongs to the fixture and outlives the rigs, so its counts span all runs of a test. The
 * last test drives PipelineCacheFile alone, frame by frame.
 */
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "kestrane/src/renderer/draw/pipeline_cache_file.h"
#include "platform/files.h"
#include "tests/kestrane/draw/draw_fixture.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace kestrane {
namespace {

class PipelineFilesTest : public DrawTest {
 protected:
  void StartWithFiles() { Start({.storage_base = folder_ / "kestrane" / "48560001"}); }
  platform::Path File(const char* extension) {
    return folder_ / "kestrane" / (std::string("48560001") + extension);
  }
  bool PrepareAll() {
    return test::Eventually([&] {
      rig_->EndFrame();
      return log_.Contains("stored pipelines created in");
    });
  }

  test::TempFolder folder_;
};

TEST_F(PipelineFilesTest, ASecondRunDrawsAtOnceWithThePipelinesOfTheFirst) {
  StartWithFiles();
  DrawStrip();
  for (uint32_t frame = 0; frame < PipelineCacheFile::kQuietFrames; ++frame) rig_->EndFrame();
  rig_.reset();
  EXPECT_EQ(log_.Count("pipeline cache saved: "), 1);
  EXPECT_TRUE(platform::Exists(File(".vkcache")));

  StartWithFiles();
  EXPECT_TRUE(log_.Contains("2 shaders, 2 translations and 1 pipelines from earlier runs"));
  ASSERT_TRUE(PrepareAll());
  render_device().WaitForCompilation();
  // From here a draw without a ready pipeline would be skipped, so the picture shows that the
  // stored one was used.
  rig_->inputs.wait_pipelines = false;
  DrawStrip(kLeftHalf);
  EXPECT_EQ(TakePicture(), "RR.. RR.. RR.. RR..");
  EXPECT_EQ(path().PipelineCount(), 1u);
}

TEST_F(PipelineFilesTest, DamagedRecordsAndCachesAreLeftOut) {
  StartWithFiles();
  DrawStrip();
  rig_->EndFrame();
  rig_.reset();

  PipelineStorage storage;
  StoredRecords records;
  ASSERT_TRUE(storage.Open(File(".pipelines"), records));
  // Both bad records are copies of a valid one with a single field spoilt, so that field alone
  // must get them left out.
  StoredPipeline too_many_targets = records.pipelines.at(0);
  too_many_targets.key.color_count = 200;
  storage.RecordPipeline(too_many_targets);
  StoredPipeline unknown_shader = records.pipelines[0];
  unknown_shader.pixel_hash = 1;
  storage.RecordPipeline(unknown_shader);
  // The storage is still open when the next run reads the file, so the records have to be written
  // out now.
  storage.Flush();
  test::WriteFile(File(".vkcache"), std::string(5000, 'x'));

  StartWithFiles();
  ASSERT_TRUE(PrepareAll());
  EXPECT_TRUE(log_.Contains("the 1 stored pipelines created"));
  DrawStrip(kLeftHalf);
  EXPECT_EQ(TakePicture(), "RR.. RR.. RR.. RR..");
}

TEST_F(PipelineFilesTest, SavesAfterQuietFramesRarelyAndAgainAfterAFailure) {
  constexpr uint32_t kQuiet = PipelineCacheFile::kQuietFrames;
  PipelineCacheFile file;
  file.Open(render_device(), File(".vkcache"));
  const auto saves_after = [&](uint32_t frames, bool may_save = true) {
    for (uint32_t frame = 0; frame < frames; ++frame) file.EndFrame(may_save);
    EXPECT_TRUE(test::Eventually([&] { return !file.saving(); }));
    return log_.Count("pipeline cache saved: ");
  };

  file.NoteNewPipeline();
  EXPECT_EQ(saves_after(kQuiet), 0);  // Its folder is missing.
  // A false result means no error. The failed save is tried again after another kQuiet frames,
  // without a new pipeline.
  ASSERT_FALSE(platform::CreateFolders(folder_ / "kestrane"));
  EXPECT_EQ(saves_after(kQuiet - 1), 0);
  EXPECT_EQ(saves_after(1), 1);

  file.NoteNewVariant();
  EXPECT_EQ(saves_after(PipelineCacheFile::kFramesBetweenSaves - 1), 1);
  // The save is due on this frame but not allowed, so it moves to the next frame that allows it.
  EXPECT_EQ(saves_after(1, /*may_save=*/false), 1);
  EXPECT_EQ(saves_after(1), 2);
  EXPECT_EQ(saves_after(2 * PipelineCacheFile::kFramesBetweenSaves), 2);  // Nothing is new.
}

}  // namespace
}  // namespace kestrane
