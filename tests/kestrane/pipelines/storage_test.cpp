/*
 * Checks the file in which a PipelineStorage keeps shaders, translations and pipelines from one
 * run to the next. Open reads the existing file, cuts off a damaged end or starts the file again,
 * and hands over the usable records; the Record calls then add what is new, and Flush writes it
 * out. The constants below spell out the expected bytes by hand. RunOnce records the same three
 * things through the interface, so comparing the two pins the format. The tests then alter single
 * bytes or put obstacles in the file's place.
 */
#include <gtest/gtest.h>

#include <string>

#include "kestrane/src/pipelines/pipeline_storage.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using namespace std::string_literals;
using qor::graphics::ShaderKind;

std::string Zeros(size_t count) {
  return std::string(count, '\0');
}

// 16 bytes, with the version at byte 4. These strings are built from one another, which works
// because globals in one file are initialised in the order they are defined.
const std::string kHeader = "KSPS\2\0\0\0\x60\0\0\0\0\0\0\0"s;
// Tag, type 1 for pixel, the size of 2 words, the 8-byte hash 0x11, and then the microcode.
const std::string kShader = "S\1\2\0\0\0\x11"s + Zeros(7) + "abcdefgh";
// Tag, type 0 for vertex, the 8-byte hash 0x22, and an 8-byte value of 3 that starts at byte 10.
const std::string kTranslation = "T\0\x22"s + Zeros(7) + "\3" + Zeros(7);
// Tag, 32 bytes of hashes and translation values, and a 96-byte key. The key's first 16 bytes, the
// shader pointers, are zero although RunOnce sets one of them.
const std::string kPipeline = "P\x22" + Zeros(15) + "\x11" + Zeros(15) + Zeros(16) + "\x1C" +
                              Zeros(9) + "\1\1\1\1" + Zeros(5) + "\x08" + Zeros(60);
const std::string kRecords = kShader + kTranslation + kPipeline;

class StorageTest : public testing::Test {
 protected:
  // Opens the file, records the three records above, and gives what the file held.
  StoredRecords RunOnce() {
    PipelineStorage storage;
    StoredRecords records;
    EXPECT_TRUE(storage.Open(path_, records));
    // The second round differs only in the shader's address. That must not make a new pipeline,
    // since addresses change from run to run.
    for (uintptr_t address : {0x1000, 0x2000}) {
      // These words are the bytes "abcdefgh" in little-endian order.
      const uint32_t microcode[] = {0x64636261, 0x68676665};
      storage.RecordShader(ShaderKind::kPixel, 0x11, microcode);
      storage.RecordTranslation(ShaderKind::kVertex, 0x22, 3);
      storage.RecordPipeline({.vertex_hash = 0x22,
                              .pixel_hash = 0x11,
                              .key = {.vertex_shader = reinterpret_cast<gpu::Shader*>(address),
                                      .color_formats = {gpu::Format::kRgba8Unorm},
                                      .color_count = 1,
                                      .sample_count = 1,
                                      .topology = gpu::Topology::kTriangleList,
                                      .cull_mode = gpu::CullMode::kNone,
                                      .depth_func = gpu::CompareFunc::kAlways}});
      storage.Flush();
    }
    // Filled by Open, so it shows what the file held before this run recorded anything.
    return records;
  }

  static size_t Count(const StoredRecords& records) {
    return records.shaders.size() + records.translations.size() + records.pipelines.size();
  }

  const test::CapturedLog log_;
  const test::TempFolder folder_;
  const platform::Path path_ = PipelineStorage::PathFor(folder_.path(), 0x4856000A);
};

TEST_F(StorageTest, ASecondRunReadsEverythingAndWritesNothing) {
  EXPECT_EQ(Count(RunOnce()), 0u);
  EXPECT_EQ(test::ReadFile(folder_ / "kestrane/4856000A.pipelines"), kHeader + kRecords);
  // The second run finds all three records, and recording them again must add nothing.
  EXPECT_EQ(Count(RunOnce()), 3u);
  EXPECT_EQ(test::ReadFile(path_), kHeader + kRecords);
  EXPECT_EQ(log_.Text(), "");
}

TEST_F(StorageTest, ADamagedFileKeepsItsWholeRecords) {
  const std::string whole = kHeader + kRecords;
  const std::string cut = "a record cut short at the end, dropped";
  const std::string restarted = "another version, started again";
  // A bad record ends the reading, since its length is unknown: after the "X" even a whole
  // pipeline is dropped. The size 0xFFFFFFFF must not get past the length check, for example by
  // wrapping round when multiplied by 4.
  const struct {
    std::string before, after, message;
    size_t records;
  } cases[] = {
      {whole.substr(0, whole.size() - 3), kHeader + kShader + kTranslation, cut, 2},
      {kHeader + kShader + "X" + kPipeline, kHeader + kShader, cut, 1},
      {kHeader + "S\0\xFF\xFF\xFF\xFF"s + Zeros(20), kHeader, cut, 0},
      {"KSPS\1" + whole.substr(5), kHeader, restarted, 0},
      {whole.substr(0, 10), kHeader, restarted, 0},
  };
  for (const auto& [before, after, message, count] : cases) {
    const test::CapturedLog log;
    test::WriteFile(path_, before);
    StoredRecords records;
    // Read accepts a file with a cut end but not one of another version, and leaves both
    // untouched. Only Open repairs the file.
    EXPECT_EQ(PipelineStorage::Read(path_, records), message == cut);
    EXPECT_EQ(test::ReadFile(path_), before);
    records = {};
    // The temporary storage is destroyed at the end of this statement, before the file is
    // compared.
    EXPECT_TRUE(PipelineStorage().Open(path_, records));
    EXPECT_EQ(Count(records), count);
    EXPECT_EQ(test::ReadFile(path_), after);
    EXPECT_EQ(log.Count(message), 1);
  }
}

TEST_F(StorageTest, RecordsOutOfRangeAreSkipped) {
  // Where the key starts in a pipeline record: after the tag and the 32 bytes of hashes and
  // translation values.
  constexpr size_t kKey = 33;
  const struct {
    const char* what;
    std::string record;
    size_t offset;
    uint8_t value;
  } cases[] = {
      {"shader type", kShader, 1, 2},
      {"translation type", kTranslation, 1, 2},
      {"seven clip planes", kTranslation, 13, 7 << 1},
      {"a compute shader", kTranslation, 14, 8},
      {"a tessellation shader", kPipeline, 13, 3},
      {"depth mode", kPipeline, 31, 1},
      {"colour format", kPipeline, kKey + 16, 1},
      {"a depth format for colour", kPipeline, kKey + 16, 45},
      {"a colour format for depth", kPipeline, kKey + 24, 28},
      {"colour count", kPipeline, kKey + 26, 200},
      {"sample count", kPipeline, kKey + 27, 3},
      {"topology", kPipeline, kKey + 28, 6},
      {"cull mode", kPipeline, kKey + 29, 0},
      {"depth function", kPipeline, kKey + 35, 9},
      {"stencil without operations", kPipeline, kKey + 36, 1},
      {"blending without factors", kPipeline, kKey + 60, 1},
  };
  // Taken by value, so that record can be altered. The altered record comes first and still has
  // its proper length, so the reader can step over it to the three good ones.
  for (auto [what, record, offset, value] : cases) {
    record[offset] = static_cast<char>(value);
    test::WriteFile(path_, kHeader + record + kRecords);
    EXPECT_EQ(Count(RunOnce()), 3u) << what;
  }
}

TEST_F(StorageTest, ASkippedRecordIsNotAppendedAgain) {
  // The same value as in the altered record: the translation value starts at byte 10, so byte 13
  // holds bits 24 to 31, and 7 << 1 there is 7 << 25 in the whole.
  constexpr uint64_t kSevenClipPlanes = uint64_t{7} << 25 | 3;
  std::string record = kTranslation;
  record[13] = 7 << 1;
  const std::string file = kHeader + record + kRecords;
  test::WriteFile(path_, file);
  // The skipped record is not handed over, but has to count as present. Otherwise each session
  // would add it once more and the file would grow without end.
  for (int session = 0; session < 2; ++session) {
    PipelineStorage storage;
    StoredRecords records;
    ASSERT_TRUE(storage.Open(path_, records));
    EXPECT_EQ(records.translations.size(), 1u);
    storage.RecordTranslation(ShaderKind::kVertex, 0x22, kSevenClipPlanes);
    storage.Flush();
  }
  EXPECT_EQ(test::ReadFile(path_), file);
}

TEST_F(StorageTest, AFileThatCannotBeReadOrWrittenEndsTheStoring) {
  StoredRecords records;
  PipelineStorage storage;
  ASSERT_TRUE(storage.Open(path_, records));
  ASSERT_FALSE(platform::Remove(path_));
  // Puts a folder where the storage's file was, so that writing there fails.
  test::WriteFile(path_ / "inside", "kept");
  // The second hash is new and would fail as well, but storing has ended after the first failure,
  // so the log gets one message and not one per flush.
  for (const uint64_t hash : {1, 2}) {
    storage.RecordTranslation(ShaderKind::kVertex, hash, 0);
    storage.Flush();
  }
  EXPECT_EQ(log_.Count("not stored any more"), 1);

  EXPECT_FALSE(PipelineStorage().Open(path_, records));
  EXPECT_EQ(log_.Count("pipeline storage: cannot read"), 1);
  // Here the parent is a file, so the folder for the storage cannot be made, and that file must
  // keep its contents.
  EXPECT_FALSE(PipelineStorage().Open(path_ / "inside" / "file", records));
  EXPECT_EQ(test::ReadFile(path_ / "inside"), "kept");
}

}  // namespace
}  // namespace kestrane
