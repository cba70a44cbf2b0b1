/*
 * Builds shader archives in memory, plain or as chains of compressed chunks, and checks which
 * programs GameShaders finds in them. RawDeflate feeds ChunkedFile, which makes input for
 * DecompressChunks, while Container makes the shader containers that Scan looks for. Load joins
 * these steps: it reads the named files, decompresses the chunked ones and scans the result. Find
 * then searches the programs collected so far by the hash of their last words.
 */
#include "kestrane/src/pipelines/game_shaders.h"

#include <gtest/gtest.h>
#include <xxhash.h>
#include <zlib.h>

#include <string>

#include "common/byte_order.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using qor::graphics::ShaderKind;
using Bytes = std::vector<uint8_t>;

Bytes RawDeflate(const Bytes& bytes) {
  // The spare room lets a single deflate call with Z_FINISH take in all the input and end the
  // stream.
  uLongf size = compressBound(static_cast<uLong>(bytes.size())) + 64;
  Bytes out(size);
  z_stream stream{};
  // Negative window bits leave out the zlib header and checksum, so a chunk holds a bare deflate
  // stream.
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void PutBig(Bytes& bytes, size_t at, uint32_t value) {
  common::StoreBig(bytes.data() + at, value);
}

// One chunk to be written. The defaults make a valid one; tests override a field to make the
// header disagree with the contents.
struct Chunk {
  Bytes contents;
  uint32_t output_offset = 0;
  uint32_t declared_size = 0;  // 0: the contents' size.
  uint32_t header_size = 128;
};

// The chunks one after the other; the last one ends the chain.
Bytes ChunkedFile(const std::vector<Chunk>& chunks) {
  // Header fields are big-endian: the header's size at byte 4, the compressed size at 8, the
  // distance to the next chunk at 12, the decompressed size at 20 and the output offset at 24.
  // Byte 16 stays zero.
  Bytes file;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const Chunk& chunk = chunks[i];
    const Bytes stream = RawDeflate(chunk.contents);
    const size_t start = file.size();
    file.resize(start + chunk.header_size);
    std::memcpy(file.data() + start, "CHNK", 4);
    PutBig(file, start + 4, chunk.header_size);
    PutBig(file, start + 8, static_cast<uint32_t>(stream.size()));
    const bool last = i + 1 == chunks.size();
    // The distance counts from this chunk's own start, not from the end of its header; 0 marks the
    // last chunk.
    PutBig(file, start + 12, last ? 0 : static_cast<uint32_t>(chunk.header_size + stream.size()));
    PutBig(
        file, start + 20,
        chunk.declared_size ? chunk.declared_size : static_cast<uint32_t>(chunk.contents.size()));
    PutBig(file, start + 24, chunk.output_offset);
    file.insert(file.end(), stream.begin(), stream.end());
  }
  return file;
}

// A container: marker, microcode offset and size, then the words, all big-endian.
Bytes Container(bool vertex, const std::vector<uint32_t>& words, uint32_t offset = 12,
                uint32_t size = 0) {
  // Offsets count from the marker. A size of 0 stands for the true size, so a test can declare a
  // wrong one without changing the words.
  Bytes bytes(offset + words.size() * 4);
  PutBig(bytes, 0, 0x102A0000 | (vertex ? 1 : 0));
  PutBig(bytes, 4, offset);
  PutBig(bytes, 8, size ? size : static_cast<uint32_t>(words.size() * 4));
  for (size_t i = 0; i < words.size(); ++i) PutBig(bytes, offset + 4 * i, words[i]);
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

TEST(GameShadersTest, ChunksAreJoinedAtTheirOffsets) {
  // The second chunk starts at 1000 and has 10 bytes, so the output is 1010 long, and the 900
  // bytes between the chunks must be zero.
  const auto output = DecompressChunks(ChunkedFile(
      {{.contents = Bytes(100, 0xAB)}, {.contents = Bytes(10, 0xCD), .output_offset = 1000}}));
  ASSERT_TRUE(output);
  ASSERT_EQ(output->size(), 1010u);
  EXPECT_EQ((*output)[99], 0xAB);
  EXPECT_EQ(std::count(output->begin() + 100, output->begin() + 1000, 0), 900);
  EXPECT_EQ((*output)[1009], 0xCD);

  // A next chunk past the end ends the chain with what was decoded.
  Bytes file = ChunkedFile({{.contents = Bytes(16, 1)}});
  PutBig(file, 12, 1 << 20);
  EXPECT_EQ(DecompressChunks(file)->size(), 16u);
}

TEST(GameShadersTest, ADamagedChunkedFileIsNotScanned) {
  const test::TempFolder game;
  const Bytes good = Container(true, {1, 2, 3});
  // The first chunk decodes to a whole container, but the second yields 4095 bytes where 4096 are
  // declared. Load must still fail, so nothing is taken from a file that decodes only in part.
  const Bytes short_chunk =
      ChunkedFile({{.contents = good}, {.contents = Bytes(4095, 7), .declared_size = 4096}});
  Bytes only_magic = {'C', 'H', 'N', 'K'};
  // One byte short of the 128-byte header.
  only_magic.resize(127);
  const Bytes small_header = ChunkedFile({{.contents = good, .header_size = 100}});
  // One byte more than 64 MiB.
  const Bytes too_large = ChunkedFile({{.contents = good, .declared_size = 0x4000001}});
  Bytes past_end = ChunkedFile({{.contents = good}});
  // The compressed size now reaches far beyond the end of the file.
  PutBig(past_end, 8, 1 << 20);

  for (const Bytes& file : {short_chunk, only_magic, small_header, too_large, past_end}) {
    const test::CapturedLog log;
    test::WriteFile(game / "DATA/shaders.bin", file);
    constexpr std::string_view kArchives[] = {"DATA/shaders.bin"};
    GameShaders shaders;
    EXPECT_FALSE(shaders.Load(game.path(), {.shader_archives = kArchives}));
    EXPECT_EQ(log.Count("could not be decompressed"), 1) << log.Text();
  }
}

TEST(GameShadersTest, LoadReadsRawAndChunkedFilesAndReportsMissingOnes) {
  const test::TempFolder game;
  // The eight bytes in front show that a container need not be at the start of the file.
  test::WriteFile(game / "raw.bin", Join({Bytes(8, 0), Container(true, {1, 2, 3})}));
  test::WriteFile(game / "chunked.bin", ChunkedFile({{.contents = Container(false, {4, 5})}}));
  test::WriteFile(game / "empty.bin", "");
  constexpr std::string_view kArchives[] = {"raw.bin", "missing.bin", "chunked.bin", "empty.bin"};
  const test::CapturedLog log;
  GameShaders shaders;
  // One name is missing and one file is empty, yet Load succeeds, since the other two give
  // programs. These come in the order of the names, so the vertex shader is first.
  ASSERT_TRUE(shaders.Load(game.path(), {.shader_archives = kArchives}));
  ASSERT_EQ(shaders.programs().size(), 2u);
  EXPECT_EQ(shaders.programs()[0].type, ShaderKind::kVertex);
  EXPECT_EQ(shaders.programs()[1].type, ShaderKind::kPixel);
  // Microcode keeps the file's big-endian order in memory, so reading a word takes LoadBig.
  EXPECT_EQ(common::LoadBig<uint32_t>(&shaders.programs()[1].ucode[1]), 5u);
  EXPECT_EQ(log.Count("the game's shader file"), 1);
  EXPECT_EQ(log.Count("0 shader containers in"), 1);
}

TEST(GameShadersTest, ScanKeepsEachProgramOnceAndSkipsWhatIsNoContainer) {
  GameShaders shaders;
  const Bytes vertex = Container(true, {1, 2, 3});
  // Scan counts containers, three here, while programs() holds each program once. The pixel shader
  // has the same words as the vertex shader but remains a program of its own.
  EXPECT_EQ(shaders.Scan(Join({vertex, vertex, Container(false, {1, 2, 3})})), 3u);
  EXPECT_EQ(shaders.programs().size(), 2u);

  Bytes runs_past = Container(true, {9, 9});
  runs_past.resize(runs_past.size() - 1);
  // Refused in turn: microcode starting at 8, inside the 12-byte header; a size of 6, which is not
  // whole words; a container that lacks its last byte; and input shorter than a header.
  for (const Bytes& bytes :
       {Container(true, {1, 2}, 8), Container(true, {1, 2}, 12, 6), runs_past, Bytes(11, 0)}) {
    EXPECT_EQ(shaders.Scan(bytes), 0u);
  }
}

TEST(GameShadersTest, FindLooksAtTheProgramsTails) {
  GameShaders shaders;
  shaders.Scan(Join({Container(true, {1, 7, 8}), Container(true, {2, 7, 8})}));
  // Hashes are taken over the bytes as the file has them, so the words are swapped to big-endian
  // first.
  const uint32_t tail[] = {common::ByteSwap(7u), common::ByteSwap(8u)};
  const uint64_t hash = XXH3_64bits(tail, sizeof tail);
  const uint32_t* found = shaders.Find(ShaderKind::kVertex, 2, hash);
  // Both programs end in 7, 8. The result points into the program's own microcode, at the start of
  // the tail: word 1 of 3.
  EXPECT_EQ(found, shaders.programs()[0].ucode.data() + 1);  // The first one found.
  EXPECT_EQ(shaders.Find(ShaderKind::kPixel, 2, hash), nullptr);
  // Four words are more than either program has, so there is no tail to compare.
  EXPECT_EQ(shaders.Find(ShaderKind::kVertex, 4, hash), nullptr);

  const uint32_t longer[] = {common::ByteSwap(6u), common::ByteSwap(7u), common::ByteSwap(8u),
                             common::ByteSwap(9u)};
  const uint64_t longer_hash = XXH3_64bits(longer, sizeof longer);
  EXPECT_EQ(shaders.Find(ShaderKind::kVertex, 4, longer_hash), nullptr);
  // The same lookup has just failed. Programs added later must be found all the same, so Find may
  // not hold on to an earlier answer for this length.
  shaders.Scan(Container(true, {6, 7, 8, 9}));
  EXPECT_NE(shaders.Find(ShaderKind::kVertex, 4, longer_hash), nullptr);
}

}  // namespace
}  // namespace kestrane
