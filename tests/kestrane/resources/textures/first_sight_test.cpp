/*
 * With logging and dumping switched on, binds textures and checks that new content gives one log
 * line and one .dds file, both named by hash, format and size. The tests store guest bytes, bind
 * through the base fixture, then read back the log and the files in folder_. That folder is
 * removed before and after each test, so file counts reflect a single test.
 */
#include "common/byte_order.h"
#include "qor/filesystem.h"
#include "tests/kestrane/resources/textures/textures_fixture.h"
#include "tests/support/files.h"

namespace kestrane {
namespace {

class FirstSightTest : public TexturesTest {
 protected:
  // Members are set before this body runs, so folder_ is valid here. Files left by an interrupted
  // run would upset the tests that expect exactly one file.
  FirstSightTest() { (void)platform::RemoveTree(folder_); }
  ~FirstSightTest() override { (void)platform::RemoveTree(folder_); }

  static uint32_t Word(const std::string& file, size_t offset) {
    return common::LoadLittle<uint32_t>(&file.at(offset));
  }

  const test::ScopedFlag log_on_{"kestrane_texture_log", "true"};
  const test::ScopedFlag dump_on_{"kestrane_texture_dump", "true"};
  const platform::Path folder_ = qor::filesystem::GetExecutableFolder() / "texture_dump";
};

TEST_F(FirstSightTest, LogsAndDumpsEachHashOnce) {
  GuestTexture texture{.format = k_DXT1,
                       .width = 256,
                       .height = 128,
                       .tiled = true,
                       .endian = xenos::Endian::k8in16};
  // 256x128 texels are 64x32 blocks of 8 bytes, 16384 in all; the dump adds a 128-byte header.
  Bytes guest(16384);
  for (size_t i = 0; i < guest.size(); ++i) guest[i] = i % 251;
  const std::string hash = "168F7FB4781D0831";  // From xxhsum -H3.
  for (const uint32_t address : {0x1000000, 0x3000000}) {
    texture.base = address;
    StoreBytes(address, guest);
    Bind(texture);
  }

  EXPECT_EQ(log_.Count("[kestrane] texture " + hash + ": k_DXT1 256x128, 1 levels"), 1);
  const std::string file = test::ReadFile(folder_ / (hash + " k_DXT1 256x128.dds"));
  ASSERT_EQ(file.size(), 16512u);
  EXPECT_EQ(file.substr(0, 4), "DDS ");
  EXPECT_EQ(Word(file, 8), 0x81007u);
  EXPECT_EQ(Word(file, 12), 128u);
  EXPECT_EQ(Word(file, 20), 16384u);
  EXPECT_EQ(file.substr(84, 4), "DXT1");
  // Swapped, and untiled: the second row of blocks starts at guest byte 16.
  EXPECT_EQ(Word(file, 128), 0x02030001u);
  EXPECT_EQ(Word(file, 128 + 64 * 8), 0x12131011u);
}

TEST_F(FirstSightTest, DumpsAPackedBaseFromItsPlaceAndNoCubes) {
  const GuestTexture small{.width = 2, .height = 2, .packed_mips = true};
  // The 2x2 base lies 16 texels of 4 bytes into its storage, so a dump read from the plain base
  // address would miss these bytes.
  Store(small.base + 16 * 4, 0xAB, 4);
  Bind(small);
  Bind({.depth = 6, .dimension = xenos::TextureDimension::kCube, .levels = 6});

  EXPECT_TRUE(log_.Contains(": k_8_8_8_8 32x32x6, 6 levels, cube"));
  const auto files = test::ReadTree(folder_);
  ASSERT_EQ(files.size(), 1u);
  const std::string& file = files.begin()->second;
  EXPECT_EQ(file.size(), 128u + 16);
  EXPECT_EQ(Word(file, 8), 0x100Fu);
  // For this uncompressed dump the field holds one row, 2 texels of 4 bytes; for the compressed
  // one above it holds the whole level.
  EXPECT_EQ(Word(file, 20), 8u);
  EXPECT_EQ(Word(file, 92), 0xFFu);
  EXPECT_EQ(Word(file, 128), 0xABABABABu);
}

// The key holds the base format of a texture fetched as one of the 16-bit variants, so such a
// texture is named and dumped as its base format.
TEST_F(FirstSightTest, ATextureFetchedAsSixteenBitsGoesByItsBaseFormat) {
  Store(0x1000000, 0x5A, 8 * 128);
  Bind({.format = k_DXT1_AS_16_16_16_16, .height = 4});

  EXPECT_EQ(log_.Count("[kestrane] texture "), 1);
  EXPECT_EQ(log_.Count(": k_DXT1 32x4, 1 levels"), 1);
  const auto files = test::ReadTree(folder_);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files.begin()->first.ends_with(" k_DXT1 32x4.dds")) << files.begin()->first;
}

}  // namespace
}  // namespace kestrane
