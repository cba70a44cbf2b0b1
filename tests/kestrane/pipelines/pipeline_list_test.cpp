/*
 * Checks pipeline lists from both ends: the file format, and the making of a list from recorded
 * storages and a game's shader files. The first tests spell files out byte by byte and pass them
 * to PipelineList::Read, covering both versions, damage and failed writes. ListMakingTest then
 * goes the whole way round: a shader is recorded in a PipelineStorage, MakePipelineList expresses
 * it as patches to a program of the game, and RebuildListedShaders has to give back the same
 * words. A list thus carries hashes and patches, and needs the game's files to become shaders
 * again.
 */
#include "kestrane/src/pipelines/pipeline_list.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>

#include "common/byte_order.h"
#include "kestrane/src/pipelines/list_making.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "standin/authoring/microcode/assembler.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using namespace std::string_literals;
using qor::graphics::ShaderKind;

std::string Zeros(size_t count) {
  return std::string(count, '\0');
}

std::string Header(uint32_t version = 2) {
  // Numbers are little-endian: the version at byte 4, the title 0x48560001 at 16, and 32 bytes in
  // all. The s suffix matters, as a plain literal would end at its first zero byte.
  return "KSPL"s + char(version) + Zeros(3) + "\2\0\0\0\x60\0\0\0\x01\0\x56\x48"s + Zeros(12);
}

// The values that are not zero are needed: a storage skips a record whose cull mode, for one, is 0
// as out of range, and the pipeline would never reach the list.
const StoredPipeline kPipeline = {.vertex_hash = 0x22,
                                  .key = {.color_formats = {gpu::Format::kRgba8Unorm},
                                          .color_count = 1,
                                          .sample_count = 1,
                                          .topology = gpu::Topology::kTriangleList,
                                          .cull_mode = gpu::CullMode::kNone,
                                          .depth_func = gpu::CompareFunc::kAlways}};

std::string PipelineRecord(const StoredPipeline& pipeline = kPipeline) {
  // A record is its tag and then the struct's bytes as they lie in memory, so the layout of
  // StoredPipeline is part of the file format.
  return "P" + std::string(reinterpret_cast<const char*>(&pipeline), sizeof pipeline);
}

class PipelineListTest : public testing::Test {
 protected:
  // The list is the caller's and error starts empty, so the returned text comes from this Read
  // alone.
  std::string ReadError(const std::string& contents, PipelineList& list) {
    test::WriteFile(path_, contents);
    std::string error;
    EXPECT_FALSE(PipelineList::Read(list, path_, error));
    return error;
  }

  PipelineList Read(const std::string& contents) {
    test::WriteFile(path_, contents);
    PipelineList list;
    std::string error;
    EXPECT_TRUE(PipelineList::Read(list, path_, error)) << error;
    return list;
  }

  const test::TempFolder folder_;
  const platform::Path path_ = folder_ / "48560001.pipelines.list";
};

TEST_F(PipelineListTest, WrittenListsReadBackTheSame) {
  PipelineList list{.title = 0x48560001};
  EXPECT_TRUE(list.Write(path_));
  EXPECT_EQ(test::ReadFile(path_), Header());
  EXPECT_EQ(Read(Header()).shaders.size(), 0u);

  // Each patch has a mask and one value per masked field: 0x1800 has bits 11 and 12 set and so two
  // values, 12 and 7.
  list.shaders = {{ShaderKind::kVertex,
                   30,
                   0x1111,
                   0x2222,
                   {{PatchKind::kVertexFetch, 4, 0x1800, {12, 7}}, {PatchKind::kAlu, 9, 1, {5}}}},
                  {ShaderKind::kPixel, 6, 0x3333, 0x3333, {}}};
  list.translations = {{ShaderKind::kPixel, 0x3333, 0}};
  list.pipelines = {kPipeline};
  EXPECT_TRUE(list.Write(path_));
  // Write goes through a file with .tmp added to the name, and none may be left behind after
  // success.
  EXPECT_FALSE(platform::Exists(platform::Path(path_).concat(".tmp")));
  const std::string bytes = test::ReadFile(path_);
  // The shader record starts after the 32-byte header, and its fixed part takes 24 bytes: tag,
  // type, a 4-byte size, two 8-byte hashes and a 2-byte patch count.
  EXPECT_EQ(bytes.substr(32 + 24, 2), "\x04\x00"s);       // Vertex fetch 4...
  // The first patch takes 14 bytes: 2 for the instruction, 4 for the mask and 4 for each of its
  // two values. ALU patches set the instruction's top bit, so 9 is stored as 0x8009.
  EXPECT_EQ(bytes.substr(32 + 24 + 14, 2), "\x09\x80"s);  // ...and ALU 9.
  const PipelineList read = Read(bytes);
  EXPECT_EQ(read.title, list.title);
  EXPECT_EQ(read.shaders, list.shaders);
  ASSERT_EQ(read.translations.size(), 1u);
  EXPECT_EQ(read.translations[0].hash, 0x3333u);
  ASSERT_EQ(read.pipelines.size(), 1u);
  EXPECT_EQ(std::memcmp(&read.pipelines[0], &kPipeline, sizeof kPipeline), 0);
}

TEST_F(PipelineListTest, AFailedWriteLeavesTheListThatWasThere) {
  ASSERT_TRUE(PipelineList{.title = 1}.Write(path_));
  const std::string before = test::ReadFile(path_);
  // Where the temporary file would go, a folder.
  platform::Path temporary = platform::Path(path_).concat(".tmp");
  // False means that it worked. The folder has something in it, so it cannot simply be replaced by
  // a file.
  ASSERT_FALSE(platform::CreateFolders(temporary / "in the way"));
  EXPECT_FALSE(PipelineList{.title = 2}.Write(path_));
  EXPECT_EQ(test::ReadFile(path_), before);
}

TEST_F(PipelineListTest, UnusableFilesSayWhy) {
  const std::string header = Header();
  // The last case fails because nothing whole comes before the damage. A list with a whole record
  // in front is read up to the damage, as ACutListKeepsItsWholeRecords shows, and a header alone
  // is a valid empty list.
  const struct {
    std::string contents;
    const char* error;
  } cases[] = {
      {header.substr(0, 31), "not a pipeline list"},
      {"KSPS" + header.substr(4), "not a pipeline list"},
      {Header(3), "made for another Kestrane version"},
      {Header(0), "made for another Kestrane version"},
      {header.substr(0, 8) + "\3" + header.substr(9), "made for another Kestrane version"},
      {header.substr(0, 12) + "\x40" + header.substr(13), "made for another Kestrane version"},
      {header + "X", "damaged"},
  };
  for (const auto& [contents, error] : cases) {
    PipelineList list;
    EXPECT_EQ(ReadError(contents, list), error);
  }
  std::string error;
  PipelineList list;
  EXPECT_FALSE(PipelineList::Read(list, folder_ / "none.list", error));
  EXPECT_EQ(error, "missing");
}

TEST_F(PipelineListTest, PatchesOfBothVersionsAreRead) {
  const std::string shader_head = "S\0\x1E\0\0\0"s + Zeros(16) + "\1\0"s;
  // A first-version patch has a 2-byte mask, and its kind is always a vertex fetch. Here that is
  // instruction 18 with mask 5, whose bits 0 and 2 take the values 1 and 2.
  const PipelineList first = Read(Header(1) + shader_head + "\x12\0\5\0"s + "\1\0\0\0\2\0\0\0"s);
  ASSERT_EQ(first.shaders.size(), 1u);
  EXPECT_EQ(first.shaders[0].patches[0], (ShaderPatch{PatchKind::kVertexFetch, 18, 5, {1, 2}}));

  // Bit 20 is beyond the vertex-fetch fields, and has no value.
  const PipelineList second =
      Read(Header() + shader_head + "\3\x80\1\0\0\0\x05\0\0\0"s + "S\0\x1E\0\0\0"s + Zeros(16) +
           "\1\0\2\0\0\x10\x10\0"s + "\x0C\0\0\0"s);
  ASSERT_EQ(second.shaders.size(), 2u);
  EXPECT_EQ(second.shaders[0].patches[0], (ShaderPatch{PatchKind::kAlu, 3, 1, {5}}));
  EXPECT_EQ(second.shaders[1].patches[0],
            (ShaderPatch{PatchKind::kVertexFetch, 2, 0x101000, {12}}));

  // Found by fuzzing: this version would write a first-version instruction above 0x7FFF back as
  // an ALU patch. No shader is that long, so the record is damage, and ends the list.
  const PipelineList beyond =
      Read(Header(1) + PipelineRecord() + shader_head + "\x12\x80\5\0"s + "\1\0\0\0\2\0\0\0"s);
  // The pipeline in front of the damaged record is kept, and Read still succeeds.
  EXPECT_EQ(beyond.pipelines.size(), 1u);
  EXPECT_TRUE(beyond.shaders.empty());
}

TEST_F(PipelineListTest, ACutListKeepsItsWholeRecords) {
  // Mask 0x1800 calls for two values, but the record ends after one, so it is cut short inside its
  // patch.
  const std::string shader = "S\0\x1E\0\0\0"s + Zeros(16) + "\1\0\3\0\0\x18\0\0"s + "\x0C\0\0\0"s;
  StoredPipeline with_shaders = kPipeline;
  with_shaders.key.vertex_shader = reinterpret_cast<gpu::Shader*>(0x1234);
  const PipelineList cut_pipeline =
      Read(Header() + PipelineRecord(with_shaders) + PipelineRecord().substr(0, 100));
  ASSERT_EQ(cut_pipeline.pipelines.size(), 1u);
  // A shader pointer means nothing outside the process that wrote it, so reading clears whatever
  // the record holds.
  EXPECT_EQ(cut_pipeline.pipelines[0].key.vertex_shader, nullptr);

  const PipelineList cut_shader = Read(Header() + PipelineRecord() + shader);
  EXPECT_EQ(cut_shader.pipelines.size(), 1u);
  EXPECT_EQ(cut_shader.shaders.size(), 0u);
}

// A game's vertex shader: a fetch of the position, and two exports.
constexpr char kGameVertexShader[] = R"(
  vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=9
  mov oPos, r1
  mov o0, r1
  add r2, r1, r1
)";

uint64_t HashOf(const std::vector<uint32_t>& words) {
  // The hash covers the words as they lie in memory, in the guest's big-endian order. Storages,
  // lists and rebuilt shaders are all compared by it, so a swap on one side would make every
  // lookup fail.
  return XXH3_64bits(words.data(), words.size() * 4);
}

// Holds one game program and the positions of its instructions. Tests derive changed shaders from
// program_, which itself stays as it is.
class ListMakingTest : public PipelineListTest {
 protected:
  ListMakingTest() {
    // Members are ready before this body runs, so program_ is already assembled when it is scanned
    // and searched.
    game_.Scan(GameFile(program_));
    CollectInstructions(program_.data(), static_cast<uint32_t>(program_.size()), fetches_, alus_);
  }

  // The game file: a few words before the container, as in a real archive.
  static std::vector<uint8_t> GameFile(const std::vector<uint32_t>& program) {
    std::vector<uint8_t> bytes(16 + program.size() * 4);
    common::StoreBig<uint32_t>(bytes.data() + 4, 0x102A0001);
    // The microcode follows the three header words, 12 bytes from the marker. The marker is at 4,
    // so the program starts at byte 16.
    common::StoreBig<uint32_t>(bytes.data() + 8, 12);
    common::StoreBig<uint32_t>(bytes.data() + 12, static_cast<uint32_t>(program.size() * 4));
    // Copied without swapping: the assembled words are big-endian already.
    std::memcpy(bytes.data() + 16, program.data(), program.size() * 4);
    return bytes;
  }

  std::vector<uint32_t> Changed(PatchKind kind, uint32_t instruction, uint32_t mask,
                                std::vector<uint32_t> values) const {
    std::vector<uint32_t> words = program_;
    // The value returned is what a game would have produced at run time by changing these fields.
    ApplyPatch({kind, static_cast<uint16_t>(instruction), mask, std::move(values)}, words);
    return words;
  }

  // Makes a list from one storage holding the shader and a pipeline of it.
  PipelineList Make(const std::vector<uint32_t>& shader, PipelineListStats& stats) {
    // Make runs several times in one folder, and a storage adds to the file it finds. Without
    // this, the shaders of earlier cases would be counted as well.
    const platform::Path input = folder_ / "48560001.pipelines";
    (void)platform::Remove(input);
    PipelineStorage storage;
    StoredRecords ignored;
    EXPECT_TRUE(storage.Open(input, ignored));
    storage.RecordShader(ShaderKind::kVertex, HashOf(shader), shader);
    storage.RecordTranslation(ShaderKind::kVertex, HashOf(shader), 0);
    StoredPipeline pipeline = kPipeline;
    // The pipeline refers to its shader by hash alone. If the shader is left out of the list, the
    // pipeline and the translation have to go too.
    pipeline.vertex_hash = HashOf(shader);
    storage.RecordPipeline(pipeline);
    // The storage is still open when the list is made, so its records must reach the file first.
    storage.Flush();
    PipelineList list;
    // The same file is given twice, so two storages are counted, but the shader in both must be
    // listed once.
    EXPECT_TRUE(MakePipelineList(game_, 0x48560001, {input, input}, list, stats));
    return list;
  }

  const std::vector<uint32_t> program_ = authoring::AssembleGuestShader(kGameVertexShader);
  GameShaders game_;
  std::vector<uint32_t> fetches_, alus_;
};

TEST_F(ListMakingTest, TheGameProgramsInstructionsAreFound) {
  EXPECT_EQ(fetches_.size(), 1u);
  EXPECT_EQ(alus_.size(), 3u);
}

TEST_F(ListMakingTest, StoredShadersBecomePatchesOfTheGamesPrograms) {
  const uint32_t fetch = fetches_[0];
  // Instructions come in program order: the first ALU instruction is the move to oPos, and the
  // last is the add into r2, which exports nothing.
  const uint32_t export_alu = alus_[0];
  const uint32_t inner_alu = alus_.back();
  const struct {
    const char* what;
    std::vector<uint32_t> shader;
    std::vector<ShaderPatch> patches;  // None: left out.
    // This, not an empty patches, tells whether the shader is expected in the list: the first case
    // needs no patch and is listed.
    bool listed;
    uint32_t beyond_layout, with_exports;
  } cases[] = {
      {"the same", program_, {}, true, 0, 0},
      {"stride and offset",
       Changed(PatchKind::kVertexFetch, fetch, 0x1800, {12, 7}),
       {{PatchKind::kVertexFetch, static_cast<uint16_t>(fetch), 0x1800, {12, 7}}},
       true,
       0,
       0},
      {"an export's register",
       Changed(PatchKind::kAlu, export_alu, 1, {5}),
       {{PatchKind::kAlu, static_cast<uint16_t>(export_alu), 1, {5}}},
       true,
       0,
       1},
      // Word 0 bits 5 to 10: the fetch's source register.
      {"the fetch's source register",
       [&] {
         std::vector<uint32_t> words = program_;
         // An instruction is three words, so the fetch begins at word fetch * 3. The exclusive or
         // changes two bits of the register and leaves the other fields alone.
         const uint32_t word = common::LoadBig<uint32_t>(&words[fetch * 3]) ^ (3u << 5);
         common::StoreBig(&words[fetch * 3], word);
         return words;
       }(),
       {},
       false,
       1,
       0},
      {"an instruction that exports nothing",
       Changed(PatchKind::kAlu, inner_alu, 1, {9}),
       {},
       false,
       0,
       0},
  };
  for (const auto& [what, shader, patches, listed, beyond_layout, with_exports] : cases) {
    SCOPED_TRACE(what);
    const test::CapturedLog log;
    PipelineListStats stats;
    const PipelineList list = Make(shader, stats);
    EXPECT_EQ(stats.storages, 2u);
    EXPECT_EQ(stats.shaders, 1u);
    EXPECT_EQ(stats.vertex_beyond_layout, beyond_layout);
    EXPECT_EQ(stats.vertex_with_exports, with_exports);
    if (!listed) {
      EXPECT_EQ(list.shaders.size(), 0u);
      // One translation and one pipeline were recorded, and both are left out along with their
      // shader.
      EXPECT_EQ(stats.translations_left_out + stats.pipelines_left_out, 2u);
      EXPECT_EQ(log.Count("not in the game's shader files"), 1);
      continue;
    }
    ASSERT_EQ(list.shaders.size(), 1u);
    EXPECT_EQ(list.shaders[0].patches, patches);
    // The list names the game's unchanged program, even where the stored shader differs from it.
    EXPECT_EQ(list.shaders[0].program_hash, HashOf(program_));
    EXPECT_EQ(list.translations.size() + list.pipelines.size(), 2u);

    // And back, through the file.
    ASSERT_TRUE(list.Write(path_));
    const PipelineList read = Read(test::ReadFile(path_));
    StoredRecords rebuilt;
    RebuildStats rebuild;
    RebuildListedShaders(read, game_, rebuilt, rebuild);
    EXPECT_EQ(rebuild.rebuilt, 1u);
    ASSERT_EQ(rebuilt.shaders.size(), 1u);
    // Equal words, not just an equal count: the patches must restore each changed field and touch
    // nothing else.
    EXPECT_EQ(rebuilt.shaders[0].ucode, shader);
    EXPECT_EQ(rebuild.pipelines, 1u);
  }
}

TEST_F(ListMakingTest, OtherGameFilesGiveOtherHashes) {
  PipelineListStats stats;
  const PipelineList list = Make(Changed(PatchKind::kVertexFetch, fetches_[0], 0x800, {12}), stats);
  GameShaders other;
  std::vector<uint32_t> changed = program_;
  // One bit of the last word differs, so this is no longer the program that the list's patches
  // were made for.
  changed.back() ^= 1;
  other.Scan(GameFile(changed));
  StoredRecords rebuilt;
  RebuildStats rebuild;
  RebuildListedShaders(list, other, rebuilt, rebuild);
  // The shader has to be accounted for under exactly one outcome. Nothing may be handed on, as a
  // shader with another hash would not be the one the pipeline names.
  EXPECT_EQ(rebuild.rebuilt + rebuild.other_hash + rebuild.not_found, 1u);
  EXPECT_EQ(rebuilt.shaders.size() + rebuilt.pipelines.size(), 0u);
}

TEST_F(ListMakingTest, AMissingInputMakesNoList) {
  const test::CapturedLog log;
  PipelineList list;
  PipelineListStats stats;
  // One input that cannot be read fails the whole call, rather than giving a list that lacks its
  // records.
  EXPECT_FALSE(MakePipelineList(game_, 1, {folder_ / "none.pipelines"}, list, stats));
  EXPECT_EQ(log.Count("is missing or of another version"), 1);
}

}  // namespace
}  // namespace kestrane
