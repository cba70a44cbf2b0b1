#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "launcher/zip/zip_archive.h"
#include "tests/support/files.h"
#include "tests/support/zip_writer.h"

namespace launcher {
namespace {

using test::ZipFixtureEntry;

constexpr size_t kEndRecordSize = 22;

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class ZipTest : public testing::Test {
 protected:
  bool Open(const std::vector<uint8_t>& bytes) {
    test::WriteFile(path_, bytes);
    return archive_.Open(path_, error_);
  }

  // Opens an archive of one entry and extracts it.
  bool ExtractOnly(const ZipFixtureEntry& entry) {
    EXPECT_TRUE(Open(test::MakeZip({entry}))) << error_;
    return archive_.Extract(archive_.entries().at(0), out_, error_);
  }

  test::TempFolder temp_;
  const platform::Path path_ = temp_ / "archive.zip";
  ZipArchive archive_;
  std::string error_;
  std::vector<uint8_t> out_;
};

TEST_F(ZipTest, ListsEveryEntryAndExtractsStoredAndDeflatedOnes) {
  std::string large;
  for (int i = 0; large.size() < 300'000; ++i) large += std::to_string(i * 7919);
  ASSERT_TRUE(Open(test::MakeZip({
      {.name = "Pack/", .data = "", .method = 0},
      {.name = "Pack\\files\\hello.txt", .data = "hello", .method = 0, .crc32 = 0x3610A686},
      {.name = "Pack/files/large.bin", .data = large},
      {.name = "Pack/empty", .data = "", .method = 8},
      {.name = " Odd Name .", .data = "kept as stored", .method = 8},
  })));
  const auto& entries = archive_.entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].name, "Pack/");
  EXPECT_EQ(entries[1].name, "Pack/files/hello.txt");
  EXPECT_EQ(entries[1].crc32, 0x3610A686u);
  EXPECT_EQ(entries[2].method, ZipArchive::kDeflated);
  EXPECT_LT(entries[2].compressed_size, entries[2].uncompressed_size);
  EXPECT_EQ(entries[4].name, " Odd Name .");

  // In another order than stored, to show that each extraction stands alone.
  const std::vector<std::pair<size_t, std::string>> expected = {
      {2, large}, {1, "hello"}, {3, ""}, {0, ""}, {4, "kept as stored"}};
  for (const auto& [index, data] : expected) {
    ASSERT_TRUE(archive_.Extract(entries[index], out_, error_)) << entries[index].name << error_;
    EXPECT_EQ(Text(out_), data) << entries[index].name;
  }
}

TEST_F(ZipTest, FindsTheEndRecordBehindTheLongestCommentButNoFurther) {
  ASSERT_TRUE(Open(test::MakeZip({{.name = "a", .data = "b"}}, std::string(65'535, 'c'))));
  EXPECT_EQ(archive_.entries().size(), 1u);

  // Past a full comment's length the record is not looked for.
  auto bytes = test::MakeZip({{.name = "a", .data = "b"}}, std::string(65'535, 'c'));
  bytes.push_back('c');
  EXPECT_FALSE(Open(bytes));
  EXPECT_EQ(error_, "not a zip archive");
}

TEST_F(ZipTest, TheEndRecordNearestTheEndWins) {
  // A comment that ends in an end record of no entries hides the real one.
  const auto empty = test::MakeZip({});
  ASSERT_EQ(empty.size(), kEndRecordSize);
  ASSERT_TRUE(Open(test::MakeZip({{.name = "a", .data = "b"}}, "note" + Text(empty))));
  EXPECT_TRUE(archive_.entries().empty());
}

TEST_F(ZipTest, OpenRefusesWhatItCannotRead) {
  auto count_ffff = test::MakeZip({});
  common::StoreLittle<uint16_t>(count_ffff.data() + 10, 0xFFFF);
  auto directory_past_end = test::MakeZip({{.name = "a", .data = "b"}});
  common::StoreLittle<uint32_t>(directory_past_end.data() + directory_past_end.size() - 10, 1000);
  auto bad_signature = test::MakeZip({{.name = "a", .data = "b", .method = 0}});
  bad_signature[bad_signature.size() - kEndRecordSize - 47] ^= 1;  // The directory's first byte.

  const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
      {std::vector<uint8_t>(21, 0), "not a zip archive"},
      {std::vector<uint8_t>(4096, 'x'), "not a zip archive"},
      {count_ffff, "unsupported zip archive (ZIP64)"},
      {directory_past_end, "unsupported zip archive (ZIP64)"},
      {bad_signature, "damaged zip archive"},
      {test::MakeZip({{.name = "ok", .data = ""}, {.name = "s/secret", .data = "x", .flags = 1}}),
       "unsupported zip entry (encrypted or ZIP64): s/secret"},
      {test::MakeZip({{.name = "big\\one", .data = "x", .uncompressed_size = 0xFFFFFFFF}}),
       "unsupported zip entry (encrypted or ZIP64): big/one"},
  };
  for (const auto& [bytes, message] : cases) {
    EXPECT_FALSE(Open(bytes)) << message;
    EXPECT_EQ(error_, message);
  }
  EXPECT_FALSE(archive_.Open(temp_ / "missing.zip", error_));
  EXPECT_EQ(error_, "cannot open the archive");
}

TEST_F(ZipTest, AnEmptyArchiveOpens) {
  ASSERT_TRUE(Open(test::MakeZip({})));
  EXPECT_TRUE(archive_.entries().empty());
}

TEST_F(ZipTest, ExtractRefusesDamagedAndUnsupportedEntries) {
  const std::vector<std::pair<ZipFixtureEntry, std::string>> cases = {
      {{.name = "crc", .data = "hello", .crc32 = 0x3610A687}, "damaged zip archive (CRC): crc"},
      {{.name = "bomb", .data = "x", .uncompressed_size = 1'000'000},
       "damaged zip archive: bomb"},
      {{.name = "short", .data = std::string(5000, 'a'), .uncompressed_size = 4999},
       "damaged zip archive: short"},
      {{.name = "long", .data = std::string(5000, 'a'), .uncompressed_size = 5001},
       "damaged zip archive: long"},
      {{.name = "stored", .data = "abc", .method = 0, .uncompressed_size = 4},
       "damaged zip archive: stored"},
      {{.name = "huge", .data = "abc", .method = 0, .uncompressed_size = 0x80000000},
       "damaged zip archive: huge"},
      {{.name = "lzma", .data = "abc", .method = 14}, "unsupported compression in lzma"},
  };
  for (const auto& [entry, message] : cases) {
    EXPECT_FALSE(ExtractOnly(entry)) << message;
    EXPECT_EQ(error_, message);
  }
}

TEST_F(ZipTest, ARawStreamThatIsNotDeflateIsDamaged) {
  // Stored bytes, labelled as deflated: 0xFF opens a block of a reserved type.
  auto bytes = test::MakeZip({{.name = "x", .data = "\xFF\xFF\xFF\xFF", .method = 0}});
  common::StoreLittle<uint16_t>(bytes.data() + 8, ZipArchive::kDeflated);
  common::StoreLittle<uint16_t>(bytes.data() + 35 + 10, ZipArchive::kDeflated);
  ASSERT_TRUE(Open(bytes)) << error_;
  EXPECT_FALSE(archive_.Extract(archive_.entries()[0], out_, error_));
  EXPECT_EQ(error_, "damaged zip archive: x");
}

TEST_F(ZipTest, TheLocalHeaderSaysWhereTheDataStarts) {
  EXPECT_TRUE(ExtractOnly({.name = "x", .data = "data", .local_extra = "1234567", .central_extra = "1"}))
      << error_;
  EXPECT_EQ(Text(out_), "data");

  auto bytes = test::MakeZip({{.name = "x", .data = "data", .method = 0}});
  bytes[0] = 'Q';
  ASSERT_TRUE(Open(bytes));
  EXPECT_FALSE(archive_.Extract(archive_.entries()[0], out_, error_));
  EXPECT_EQ(error_, "damaged zip archive: x");

  ZipEntry outside = archive_.entries()[0];
  outside.local_header_offset = bytes.size() - 10;
  EXPECT_FALSE(archive_.Extract(outside, out_, error_));
  EXPECT_EQ(error_, "damaged zip archive: x");
}

}  // namespace
}  // namespace launcher
