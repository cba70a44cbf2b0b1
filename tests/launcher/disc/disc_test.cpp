/*
 * Checks the reader of XDVDFS disc images against a volume laid out byte by byte and against
 * images from DiscWriter, then checks the verdicts that CheckIso builds on it. Each test writes an
 * image to the same temporary path and lists it or checks it, so an image has to be complete on
 * disk before the reader is called. The damage cases patch single fields of the handmade volume
 * and depend on its exact offsets.
 */
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/identity.h"
#include "launcher/disc/iso_check.h"
#include "standin/authoring/disc/disc_writer.h"
#include "tests/support/files.h"

namespace launcher {
namespace {

using authoring::DiscWriter;
using authoring::MinimalExecutable;
using ListResult = XdvdfsImage::ListResult;
using Status = IsoCheck::Status;
using namespace std::string_view_literals;

constexpr size_t kSector = 2048;
// Sector 33 is the 0x21 that the volume header gives for the root directory; the two must agree.
constexpr size_t kRoot = 33 * kSector;

// Written by hand, so that a mistake shared by the reader and the disc writer shows.
std::string HandWrittenImage() {
  std::string image(37 * kSector, '\0');
  // Replaces bytes in place with the same number of bytes, so the image keeps its 37 sectors and
  // later offsets stay valid.
  const auto put = [&](size_t at, std::string_view bytes) {
    image.replace(at, bytes.size(), bytes);
  };
  // clang-format off
  put(0x10000, "MICROSOFT*XBOX*MEDIA" "\x21\0\0\0" "\x50\0\0\0"sv);
  // The closing copy of the magic ends exactly at the end of its sector: 0x107EC + 20 = 0x10800.
  put(0x107EC, "MICROSOFT*XBOX*MEDIA");
  //                 left       right      sector       size         kind   name
  put(kRoot,         "\x05\0"   "\x0A\0"   "\x22\0\0\0" "\x14\0\0\0" "\x10" "\x03" "dir"sv);
  // Left and right count in units of four bytes from the start of the directory: 0x0F here means
  // byte 60, the filler. The name is a single-byte é, which the listing must return as UTF-8.
  put(kRoot + 20,    "\0\0"     "\x0F\0"   "\x23\0\0\0" "\x05\0\0\0" "\x20" "\x04" "caf\xE9"sv);
  // Left, 0x0A, leads to byte 40, which is this entry itself, and right leads back to byte 20. The
  // empty file starts at sector 37, exactly where the image ends, and that is allowed.
  put(kRoot + 40,    "\x0A\0"   "\x05\0"   "\x25\0\0\0" "\0\0\0\0"   "\x20" "\x04" "loop"sv);
  put(kRoot + 60,    "\xFF\xFF" "\xFF\xFF"sv);
  put(34 * kSector,  "\0\0"     "\0\0"     "\x24\0\0\0" "\x02\0\0\0" "\x80" "\x01" "x"sv);
  // clang-format on
  put(35 * kSector, "hello");
  return image;
}

class DiscTest : public testing::Test {
 protected:
  void WriteImage(const DiscWriter& disc, uint64_t partition_offset = 0) {
    // Errors come back as values that are false on success, hence ASSERT_FALSE.
    ASSERT_FALSE(disc.WriteImage(image_, partition_offset));
  }
  ListResult List() { return XdvdfsImage::List(image_, listing_); }

  test::TempFolder temp_;
  const platform::Path image_ = temp_ / "gäme.iso";
  XdvdfsListing listing_;
};

TEST_F(DiscTest, AHandWrittenVolumeIsListedOnceDespiteItsLoops) {
  test::WriteFile(image_, HandWrittenImage());
  ASSERT_EQ(List(), ListResult::kListed);
  EXPECT_EQ(listing_.directories, std::vector<std::string>{"dir"});
  // 5 bytes of café, 2 of x and none of loop.
  EXPECT_EQ(listing_.total_bytes, 7u);
  ASSERT_EQ(listing_.files.size(), 3u);
  EXPECT_EQ(listing_.files[0].path, "dir/x");
  EXPECT_EQ(listing_.files[0].offset, 36 * kSector);
  EXPECT_EQ(listing_.files[1].path, "loop");
  EXPECT_EQ(listing_.files[2].path, "café");

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(XdvdfsImage::ReadFile(image_, listing_.files[2], bytes));
  EXPECT_EQ(common::AsText(bytes), "hello");
}

TEST_F(DiscTest, DamageIsRefused) {
  const struct {
    const char* what;
    // Positions from kRoot are an entry's start plus a field: + 53 is the name length (13) of the
    // entry at 40, and + 28 is the size (8) of the entry at 20. There 0x1001 makes 4097 bytes, one
    // more than the two sectors left from sector 35.
    size_t offset;
    // A zero byte needs the sv suffix; as a plain literal it would become an empty view and patch
    // nothing.
    std::string_view bytes;
    ListResult expected = ListResult::kDamaged;
  } cases[] = {
      {"no magic at the end", 0x107FF, "?", ListResult::kNoVolume},
      {"an empty root", 0x10018, "\0"sv},
      {"a root past the end", 0x10014, "\xFF\xFF\xFF\xFF"},
      {"a child outside its directory", kRoot, "\x11"},
      {"a name that runs out of its directory", kRoot + 53, "\xFF"},
      {"an empty name", kRoot + 13, "\0"sv},
      {"a name that leaves the folder", kRoot + 13, "\x02.."},
      {"a name with a slash", kRoot + 15, "/"},
      {"a device's name", kRoot + 14, "NUL"},
      {"a file past the end", kRoot + 28, "\x01\x10"},
      {"a directory inside itself", kRoot + 4, "\x21\0\0\0\x50"sv},
  };
  for (const auto& c : cases) {
    test::WriteFile(image_, HandWrittenImage().replace(c.offset, c.bytes.size(), c.bytes));
    EXPECT_EQ(List(), c.expected) << c.what;
  }
}

TEST_F(DiscTest, AFileMayLieBeyondFourGibibytes) {
  // Sector 0x200001 times 2048 is 0x100000800, which would wrap to 0x800 in 32 bits. The write
  // below puts the contents there and extends the image, which has to happen before it is listed.
  test::WriteFile(image_, HandWrittenImage().replace(kRoot + 24, 4, "\x01\0\x20\0"sv));
  auto file = platform::File::Open(image_, platform::File::Mode::kUpdate);
  ASSERT_FALSE(file->Seek(0x1'0000'0800));
  ASSERT_FALSE(file->Write("world"));

  ASSERT_EQ(List(), ListResult::kListed);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(XdvdfsImage::ReadFile(image_, listing_.files.back(), bytes));
  EXPECT_EQ(common::AsText(bytes), "world");
}

TEST_F(DiscTest, AFileThatTheImageCannotHoldIsNotRead) {
  const std::string image = HandWrittenImage();
  test::WriteFile(image_, image);
  const struct {
    const char* what;
    uint64_t offset;
    uint64_t size;
  } cases[] = {
      {"one byte past the end", image.size() - 4, 5},
      {"the most that is read, from a small image", 0, 256 << 20},
      {"more than is ever read", 0, (256 << 20) + 1},
  };
  for (const auto& c : cases) {
    // A refused read must leave the caller's buffer as it was, so it starts with bytes that can be
    // recognised.
    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_FALSE(XdvdfsImage::ReadFile(image_, {"x", c.offset, c.size}, bytes)) << c.what;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << c.what;
  }
}

TEST_F(DiscTest, DepthAndTheNumberOfEntriesAreBounded) {
  std::string folders;
  for (int level = 0; level < 32; ++level) folders += "d/";
  DiscWriter deep;
  deep.AddText(folders + "file", "");
  // A folder below the 32 levels may be listed while it is empty; a file inside it is one level
  // too many.
  deep.AddFolder(folders + "33rd");
  WriteImage(deep);
  EXPECT_EQ(List(), ListResult::kListed);
  deep.AddText(folders + "33rd/file", "");
  WriteImage(deep);
  EXPECT_EQ(List(), ListResult::kDamaged);

  DiscWriter wide;
  constexpr int kFolders = 11;
  // 99,990 files and the 11 folders that hold them make 100,001 entries, which still pass. One
  // more does not.
  for (int i = 0; i < 100'001 - kFolders; ++i) {
    wide.AddText(std::to_string(i % kFolders) + "/" + std::to_string(i), "");
  }
  WriteImage(wide);
  EXPECT_EQ(List(), ListResult::kListed);
  wide.AddText("one more", "");
  WriteImage(wide);
  EXPECT_EQ(List(), ListResult::kDamaged);
}

TEST_F(DiscTest, TheSampleImageIsValidAtEveryPartitionOffset) {
  const std::string sample = test::ReadFile(test::BuildFolder() / "sample.iso");
  for (const uint64_t offset : {0, 0x0FD90000, 0x02080000, 0x18300000}) {
    auto file = platform::File::Open(image_, platform::File::Mode::kCreate);
    // The seek leaves a gap before the sample. It counts towards image_size but must not change
    // the checksum.
    ASSERT_FALSE(file->Seek(offset));
    ASSERT_FALSE(file->Write(sample));
    ASSERT_FALSE(file->Close());

    const IsoCheck check = CheckIso(image_);
    EXPECT_EQ(check.status, Status::kValid);
    EXPECT_EQ(check.listing.partition_offset, offset);
    EXPECT_EQ(check.image_size, offset + sample.size());
    EXPECT_EQ(check.crc32, 0x4DB3C80Au);
  }
}

TEST_F(DiscTest, TheCheckSaysWhatIsWrongWithAnImage) {
  // Nothing has been written yet, so the image does not exist.
  EXPECT_EQ(CheckIso(image_).status, Status::kCannotRead);
  EXPECT_EQ(CheckIso(image_).image_size, IsoCheck::kUnknownSize);
  test::WriteFile(image_, "not a disc");
  EXPECT_EQ(CheckIso(image_).status, Status::kNoVolume);

  const auto ours = MinimalExecutable(common::kTitleId);
  auto longer = ours;
  longer.push_back(0);
  const auto cut_short = std::vector(ours.begin(), ours.end() - 1);
  const struct {
    const char* path;
    std::vector<uint8_t> executable;
    Status status;
    // Stays 0 where no title could be read, as with the executable that is one byte short. One
    // that is a byte too long still gives its title and is judged another build.
    uint32_t title_id;
  } cases[] = {
      {"DEFAULT.XEX", ours, Status::kValid, common::kTitleId},
      {"../default.xex", ours, Status::kCannotRead, 0},
      {"sub/default.xex", ours, Status::kNoExecutable, 0},
      {"default.xex", MinimalExecutable(0x12345678), Status::kOtherTitle, 0x12345678},
      {"default.xex", cut_short, Status::kOtherTitle, 0},
      {"default.xex", longer, Status::kOtherBuild, common::kTitleId},
  };
  for (const auto& c : cases) {
    DiscWriter disc;
    disc.AddFile(c.path, c.executable);
    WriteImage(disc);
    const IsoCheck check = CheckIso(image_);
    EXPECT_EQ(check.status, c.status) << c.path;
    EXPECT_EQ(check.title_id, c.title_id) << c.path;
  }
}

}  // namespace
}  // namespace launcher
