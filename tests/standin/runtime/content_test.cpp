/*
 * Builds content packages in memory, then installs or opens them and compares the result with what
 * went in. The first test checks the block arithmetic alone; the others write a package file into
 * a temporary folder first. The machine's user folder lies in that same folder, so a test can
 * compare everything that an installation leaves there.
 */
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/stfs_package.h"
#include "qor/system/content_manager.h"
#include "standin/authoring/package/package_writer.h"
#include "standin/runtime/base/status.h"
#include "tests/support/files.h"
#include "tests/support/runtime/guest_machine.h"

namespace qor::system {
namespace {

using authoring::PackageContents;
using common::stfs::BlockLayout;

// Worked out by hand from the format: tables lie before blocks 0, 170 and 28900.
TEST(PackageLayout, BlocksAndLinksLieAroundTheHashTables) {
  // position and table count 4096-byte blocks from 0xA000, which is 0x971A rounded up to a whole
  // block. With single tables, two first-level tables and one second-level table precede block
  // 170, so it lies at 170 + 3 = 173. Otherwise each table is there twice: 170 + 6 = 176, and 174
  // is the first copy of the block's own table.
  const struct {
    bool single;
    uint32_t block, position, table;
  } kCases[] = {
      {true, 0, 1, 0},        {true, 169, 170, 0},          {true, 170, 173, 172},
      {true, 340, 344, 343},  {true, 28900, 29074, 29073},  {false, 0, 2, 0},
      {false, 170, 176, 174}, {false, 28901, 29249, 29246},
  };
  for (const auto& c : kCases) {
    const auto layout = BlockLayout::For(0x971A, c.single);
    EXPECT_EQ(layout.BlockOffset(c.block), 0xA000 + c.position * 4096) << c.block;
    // An entry has 24 bytes with the link at byte 20; block 28901 has entry 28901 % 170 = 1.
    EXPECT_EQ(layout.LinkOffset(c.block), 0xA000 + c.table * 4096 + c.block % 170 * 24 + 20)
        << c.block;
  }
}

class ContentTest : public testing::Test {
 protected:
  // The title id names the last folder of title_, so the two must agree.
  ContentTest() { kernel_state()->set_title_id(0x48560001); }

  Status Install(std::span<const uint8_t> package) {
    test::WriteFile(folder_ / "Päck", package);
    return kernel_state()->content_manager().InstallContent(folder_ / "Päck");
  }

  // Must stay declared before machine_, which takes a path in it, and is therefore destroyed after
  // machine_.
  test::TempFolder folder_;
  test::GuestMachine machine_{{}, {}, folder_ / "user"};
  const platform::Path title_ = folder_ / "user/0000000000000000/48560001";
};

TEST_F(ContentTest, EveryLayoutExtractsToTheSameFilesAndReplacesTheLastInstallation) {
  PackageContents contents = {.display_name = "Sōng  ", .display_name_slot = 2};
  contents.files = {{"adl1.pak.xen", "pak"}, {"empty", ""}};
  // About 1.09 MB, or 266 blocks, so the file runs past the 170 blocks of one hash table.
  for (int i = 0; i < 200'000; ++i) contents.files["music/deep/long.fsb"] += std::to_string(i);
  for (int i = 0; i < 70; ++i) contents.files["many/" + std::to_string(i)] = std::to_string(i);

  for (const bool single : {true, false}) {
    for (const bool consecutive : {true, false}) {
      contents.single_hash_tables = single;
      contents.consecutive = consecutive;
      // Each round has one file fewer, so the comparison also shows that nothing of the last
      // installation remains.
      contents.files.erase(contents.files.begin());
      ASSERT_EQ(Install(WritePackage(contents)), kStatusSuccess);
      EXPECT_TRUE(test::ReadTree(title_ / "00000002" / platform::PathFromUtf8("Päck")) ==
                  contents.files);
    }
  }
  const std::string header = test::ReadTree(title_ / "Headers").at("00000002/Päck.header");
  EXPECT_EQ(header.size(), 264u);
  // Big-endian UTF-16: S, U+014D, n, g and a terminating zero, so the two spaces at the end of the
  // name are dropped. The length is given because the expected text contains zeros.
  EXPECT_EQ(header.substr(8, 10), std::string("\0S\x01\x4D\0n\0g\0\0", 10));
  EXPECT_FALSE(platform::Exists(title_ / "Installing"));
}

// Without a name of its own, a package takes its file's, which on POSIX may be any bytes.
TEST_F(ContentTest, APackageWithoutANameIsNamedAfterItsFileEvenOneThatIsNotUtf8) {
  if (platform::kIsWindows) GTEST_SKIP() << "Windows names are UTF-16";
  const platform::Path file = folder_ / "P\xFF\xE9";
  test::WriteFile(file, WritePackage(PackageContents{.files = {{"song", "x"}}}));
  ASSERT_EQ(kernel_state()->content_manager().InstallContent(file), kStatusSuccess);

  const auto headers = test::ReadTree(title_ / "Headers/00000002");
  ASSERT_EQ(headers.size(), 1u);
  // Each of the two bytes that are not UTF-8 becomes U+FFFD.
  EXPECT_EQ(headers.begin()->second.substr(8, 8), std::string("\0P\xFF\xFD\xFF\xFD\0\0", 8));
}

TEST_F(ContentTest, ABadPackageLeavesEverythingAsItWas) {
  const PackageContents good = {.files = {{"song", std::string(9000, 'x')}}};
  ASSERT_EQ(Install(WritePackage(good)), kStatusSuccess);
  const auto before = test::ReadTree(folder_ / "user");

  std::vector<uint8_t> truncated = WritePackage(good);
  truncated.resize(truncated.size() - 100);
  // Three levels up from an installed package's folder is still inside user, so the comparison
  // below would see an escaped file. In the sixth package a harmless file comes with the bad one,
  // and it must not be left behind either.
  const std::vector<uint8_t> kBad[] = {
      {1, 2, 3},
      truncated,
      WritePackage(PackageContents{.magic = "ZIP!", .files = good.files}),
      WritePackage(PackageContents{.content_type = 1, .files = good.files}),
      WritePackage(PackageContents{.files = {{"../../../escaped", "x"}}}),
      WritePackage(PackageContents{.files = {{"a", "x"}, {"b\\..\\..\\c", "x"}}}),
      WritePackage(PackageContents{}),
  };
  for (const auto& package : kBad) {
    EXPECT_TRUE(Failed(Install(package))) << &package - kBad;
    EXPECT_TRUE(test::ReadTree(folder_ / "user") == before) << &package - kBad;
  }
}

TEST_F(ContentTest, TheTitleThumbnailWinsWhenItIsAPng) {
  // Just the PNG signature: the text that follows it is no picture, so these eight bytes decide
  // the choice.
  const std::string png = "\x89PNG\r\n\x1A\n";
  for (const auto& [title, expected] : {std::pair(png + "title", png + "title"),
                                        std::pair(std::string("not a picture"), png + "content")}) {
    test::WriteFile(folder_ / "art",
                    WritePackage(PackageContents{.content_thumbnail = png + "content",
                                                 .title_thumbnail = title}));
    const auto package = common::stfs::Package::Open(folder_ / "art");
    ASSERT_TRUE(package);
    EXPECT_EQ(common::AsText(package->ReadThumbnail()), expected);
    EXPECT_EQ(package->header().display_name, "art");
  }
}

}  // namespace
}  // namespace qor::system
