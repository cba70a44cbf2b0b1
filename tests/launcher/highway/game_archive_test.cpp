/*
 * Feeds the archive reader zlib files, chunked files and hand-made damage, and checks what comes
 * back. Each archive is built in memory, written to a temporary folder and read again from disk,
 * so opening the file is tested too. An empty result is how the reader reports failure. The last
 * test works on a decoded table in memory and needs no file.
 */
#include "launcher/highway/game_archive.h"

#include <gtest/gtest.h>

#include "standin/authoring/compression/deflate.h"
#include "standin/authoring/highway/archive_writer.h"
#include "tests/support/files.h"

namespace launcher::highway {
namespace {

using Bytes = std::vector<uint8_t>;

// Values step by 7 and wrap at 256, so a start of 3 gives 3, 10, 17 and so on. Different starts
// make it visible when chunks or parts are swapped.
Bytes Sequence(size_t size, uint8_t first) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
  return bytes;
}

Bytes RawDeflate(const Bytes& bytes) {
  return authoring::Deflate(bytes, authoring::DeflateWrapping::kRaw);
}

// Writes the highest byte first: 128 becomes 00 00 00 80. The four bytes must already exist, as
// nothing is resized here.
void PutBig32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The two sizes can be overridden to make a header disagree with its data. Zero means no override,
// so a size of zero cannot itself be forged.
struct Chunk {
  Bytes decoded;
  uint32_t output_offset;
  uint32_t decoded_size = 0;     // 0: the decoded bytes' own.
  uint32_t compressed_size = 0;  // 0: the stream's own.
};

// A chain written by hand: each header right before its data, `next` to the following header.
Bytes Chain(const std::vector<Chunk>& chunks) {
  Bytes file;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const Bytes data = RawDeflate(chunks[i].decoded);
    const size_t at = file.size();
    file.resize(at + 128 + data.size());
    std::copy_n("CHNK", 4, file.begin() + at);
    PutBig32(file, at + 4, 128);
    PutBig32(
        file, at + 8,
        chunks[i].compressed_size ? chunks[i].compressed_size : static_cast<uint32_t>(data.size()));
    // The distance is counted from this header, not from the start of the file, and 0 ends the
    // chain. It uses the real data size even when compressed_size is overridden, so a forged size
    // does not hide the next header.
    PutBig32(file, at + 12, i + 1 < chunks.size() ? static_cast<uint32_t>(128 + data.size()) : 0);
    PutBig32(file, at + 20,
             chunks[i].decoded_size ? chunks[i].decoded_size
                                    : static_cast<uint32_t>(chunks[i].decoded.size()));
    PutBig32(file, at + 24, chunks[i].output_offset);
    std::ranges::copy(data, file.begin() + at + 128);
  }
  return file;
}

class GameArchiveTest : public testing::Test {
 protected:
  Bytes Read(const Bytes& file_bytes) {
    const platform::Path file = folder_ / "a.pak.xen";
    test::WriteFile(file, file_bytes);
    return ReadChunkedPak(file);
  }

  test::TempFolder folder_;
};

TEST_F(GameArchiveTest, ReadsAZlibStreamButNotBareDeflate) {
  const Bytes decoded = Sequence(100000, 3);
  EXPECT_EQ(Read(authoring::ZlibFile(decoded)), decoded);
  EXPECT_TRUE(Read(RawDeflate(decoded)).empty());
  EXPECT_TRUE(ReadChunkedPak(folder_ / "missing.pak.xen").empty());
  // These files are shorter than the four bytes of the chunk magic, though they begin with its
  // first letter.
  for (const size_t size : {0, 1, 3}) EXPECT_TRUE(Read(Bytes(size, 'C')).empty()) << size;
}

TEST_F(GameArchiveTest, PlacesChunksInAnyOrderWithZerosBetween) {
  const Bytes decoded = Sequence(50000, 9);
  EXPECT_EQ(Read(authoring::ChunkedFile(decoded, 4096)), decoded);

  const Bytes a = Sequence(100, 1), b = Sequence(50, 2);
  // The size is set by the chunk that ends last, 350 + 50 = 400, although it comes first in the
  // file. Bytes 0 to 9 and 110 to 349 belong to no chunk and must read as zero.
  Bytes expected(400);
  std::ranges::copy(b, expected.begin() + 350);
  std::ranges::copy(a, expected.begin() + 10);
  EXPECT_EQ(Read(Chain({{b, 350}, {a, 10}})), expected);
}

TEST_F(GameArchiveTest, AnOutOfBoundsChunkDropsEverything) {
  const Chunk good{Sequence(64, 1), 0};
  const Bytes data = Sequence(64, 5);
  const auto cut = static_cast<uint32_t>(RawDeflate(data).size() - 2);
  const Chunk bad[] = {
      {data, 0, /*decoded_size=*/0x4000001},
      {data, /*output_offset=*/0x10000001},
      {data, 64, 0, /*compressed_size=*/0xFFFFFFF0},  // Past the end of the file.
      {data, 64, /*decoded_size=*/32},                // The stream needs more room.
      {data, 64, 0, /*compressed_size=*/cut},         // The stream is cut short.
  };
  for (const Chunk& chunk : bad) {
    // The good chunk comes first and could be decoded by itself, yet the result must be empty and
    // not its 64 bytes.
    EXPECT_TRUE(Read(Chain({good, chunk})).empty()) << chunk.output_offset;
  }
}

TEST_F(GameArchiveTest, AChainEndsWhereNoHeaderFollows) {
  const Bytes a = Sequence(64, 1);
  Bytes file = Chain({{a, 0}, {a, 64}});
  // Counts back from the end of the file to the second header. Damage there only ends the chain,
  // and the first chunk is kept, unlike a valid header with bad bounds, which drops everything.
  const size_t second = file.size() - 128 - RawDeflate(a).size();
  Bytes wrong_magic = file;
  wrong_magic[second] = 'X';
  EXPECT_EQ(Read(wrong_magic), a);
  file.resize(second + 100);  // Too short for a header.
  EXPECT_EQ(Read(file), a);
}

TEST_F(GameArchiveTest, JoinsTheCompanionPart) {
  const Bytes pak = Sequence(300, 1), pab = Sequence(200, 2);
  Bytes joined = pak;
  joined.insert(joined.end(), pab.begin(), pab.end());
  test::WriteFile(folder_ / "Zones.PAK.XEN", authoring::ZlibFile(pak));
  EXPECT_EQ(ReadPakWithPab(folder_ / "Zones.PAK.XEN"), pak);
  // A folder with the companion's name must be ignored. It has to be removed before a file can
  // take that name.
  ASSERT_FALSE(platform::CreateFolders(folder_ / "Zones.pab.xen"));
  EXPECT_EQ(ReadPakWithPab(folder_ / "Zones.PAK.XEN"), pak);
  ASSERT_FALSE(platform::Remove(folder_ / "Zones.pab.xen"));
  // The two parts use different compression, so each has to be decoded on its own before they are
  // joined.
  test::WriteFile(folder_ / "Zones.pab.xen", authoring::ChunkedFile(pab, 64));
  EXPECT_EQ(ReadPakWithPab(folder_ / "Zones.PAK.XEN"), joined);

  // Neither name gets a companion, even though both names that a careless replacement of the
  // extension could produce exist beside it.
  for (const char* name : {"a.pak.xen.old", "a.pak.xen.pak.xen"}) {
    test::WriteFile(folder_ / name, authoring::ZlibFile(pak));
    test::WriteFile(folder_ / "a.pab.xen", authoring::ZlibFile(pab));
    test::WriteFile(folder_ / "a.pak.xen.pab.xen", authoring::ZlibFile(pab));
    EXPECT_EQ(ReadPakWithPab(folder_ / name), pak) << name;
  }
}

TEST_F(GameArchiveTest, FindsEntriesWhoseDataFits) {
  // Four entries of 32 bytes and 16 bytes of data make 144. Offsets count from the entry itself,
  // so entry 2 has its data at 64 + 64 = 128, ending at 144. Entries 0 and 1 share its key but do
  // not fit, and must be skipped without ending the search.
  Bytes table(32 * 4 + 16);
  const auto entry = [&](size_t index, uint32_t offset, uint32_t size, uint32_t key) {
    PutBig32(table, 32 * index + 4, offset);
    PutBig32(table, 32 * index + 8, size);
    PutBig32(table, 32 * index + 16, key);
  };
  entry(0, 0xFFFFFFF0, 16, 7);  // Would wrap around to the front in 32 bits.
  entry(1, 200, 16, 7);         // Past the end.
  entry(2, 64, 16, 7);          // Ends exactly at the end.
  const auto found = FindPakEntry(table, 7);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->offset, 128u);
  EXPECT_EQ(found->size, 16u);
  EXPECT_FALSE(FindPakEntry(table, 8));

  Bytes ended = table;
  // Entry 2 is still intact, but lies behind the end and must not be found.
  std::fill_n(ended.begin(), 32, 0);  // The first entry ends the table.
  EXPECT_FALSE(FindPakEntry(ended, 7));
  EXPECT_FALSE(FindPakEntry(Bytes(31), 0));
}

}  // namespace
}  // namespace launcher::highway
