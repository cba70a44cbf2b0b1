/*
 * Compares textures loaded on the GPU with a plain CPU decoder, over many formats and shapes
 * filled with noise. StoreNoise fills guest memory, Bind loads the texture, and ExpectDecoded
 * reads back each level and layer and decodes the same guest bytes for comparison. Because the
 * decoder could share a mistake with the loader, a second test uses answers worked out by hand.
 * The remaining tests cover the choice between compressed and decompressed host formats, and loads
 * that run after their owner is gone.
 */
#include <random>

#include "kestrane/src/gpu/format.h"
#include "kestrane/src/resources/textures/host_format.h"
#include "qorlith-sdk/src/graphics/texture_format.h"
#include "tests/kestrane/resources/textures/reference_decoder.h"
#include "tests/kestrane/resources/textures/textures_fixture.h"

namespace kestrane {
namespace {

using enum xenos::Endian;
using enum xenos::TextureDimension;

// Between them they use every load kind that a device with BC formats needs.
constexpr xenos::TextureFormat kFormats[] = {k_8,
                                             k_8_8,
                                             k_8_8_8_8,
                                             k_16_16_16_16,
                                             k_32_32_32_32_FLOAT,
                                             k_1_5_5_5,
                                             k_5_6_5,
                                             k_6_5_5,
                                             k_4_4_4_4,
                                             k_Cr_Y1_Cb_Y0_REP,
                                             k_Y1_Cr_Y0_Cb_REP,
                                             k_11_11_10,
                                             k_10_11_11,
                                             k_DXT1,
                                             k_DXT2_3,
                                             k_DXT4_5,
                                             k_DXN,
                                             k_DXT3A,
                                             k_DXT5A,
                                             k_CTX1,
                                             k_24_8,
                                             k_24_8_FLOAT};

// Compressed formats are decompressed in the shapes whose sides are no multiples of 4.
constexpr GuestTexture kShapes[] = {
    {.width = 37, .height = 5},
    {.width = 70, .height = 1, .dimension = k1D, .levels = 7, .endian = k8in32},
    {.width = 142, .height = 35, .levels = 8, .tiled = true, .endian = k8in16},
    {.width = 10, .height = 134, .levels = 3, .tiled = true, .endian = k16in32},
    {.width = 64, .height = 32, .levels = 7, .tiled = true, .packed_mips = true, .endian = k8in32},
    {.width = 30, .height = 62, .levels = 6, .packed_mips = true, .endian = k16in32},
    // The base is packed too.
    {.width = 14, .height = 16, .levels = 5, .tiled = true, .packed_mips = true},
    {.width = 32, .height = 8, .levels = 6, .packed_mips = true, .endian = k8in16},
    {.width = 20, .height = 12, .depth = 3, .levels = 3, .endian = k8in32},
    {.width = 18,
     .height = 18,
     .depth = 6,
     .dimension = kCube,
     .levels = 5,
     .tiled = true,
     .packed_mips = true,
     .endian = k8in16},
    {.width = 10, .height = 6, .depth = 5, .dimension = k3D, .levels = 3},
    {.width = 34,
     .height = 18,
     .depth = 6,
     .dimension = k3D,
     .levels = 6,
     .tiled = true,
     .packed_mips = true,
     .endian = k8in32},
    {.width = 8, .height = 36, .depth = 5, .dimension = k3D, .levels = 2, .tiled = true},
};

class TextureLoadTest : public TexturesTest {
 protected:
  void StoreNoise(uint32_t address) {
    // 1 << 19 words are 2 MiB. The noise must reach past the end of the largest shape in its
    // widest format, or the comparison would rest partly on bytes that were not random.
    std::vector<uint32_t> words(1 << 19);
    // std::ref makes the engine advance in place. Passed by value it would be copied, and the base
    // and the mips would get identical noise. The default seed keeps failures repeatable.
    std::ranges::generate(words, std::ref(random_));
    StoreBytes(address, {reinterpret_cast<uint8_t*>(words.data()), words.size() * 4});
  }

  void ExpectDecoded(gpu::TextureView* view, const GuestTexture& texture) {
    ASSERT_NE(view, nullptr);
    const gpu::TextureDesc& desc = view->texture().desc();
    ASSERT_EQ(desc.mip_levels, texture.levels);
    // The host format decides, not the guest's: a DXT1 texture that was decompressed is compared
    // texel by texel, one kept in BC form block by block.
    const bool compressed = gpu::Describe(desc.format).block_size > 1;
    for (uint32_t level = 0; level < texture.levels; ++level) {
      for (uint32_t layer = 0; layer < desc.layers(); ++layer) {
        ASSERT_EQ(Read(view, {.mip = level, .layer = layer}),
                  test::DecodeLevel(memory_->physical_membase(), texture, level, layer, compressed))
            << "level " << level << ", layer " << layer;
      }
    }
  }

  std::mt19937 random_;
};

TEST_F(TextureLoadTest, EveryKindMatchesTheReferenceInEveryShape) {
  StoreNoise(GuestTexture().base);
  StoreNoise(GuestTexture().mips);
  for (const xenos::TextureFormat format : kFormats) {
    for (const GuestTexture& shape : kShapes) {
      SCOPED_TRACE(testing::Message() << qor::graphics::GuestFormatInfo::Get(format).name
                                      << ", shape " << &shape - kShapes);
      // kShapes holds everything but the format, so each format goes through the same shapes. The
      // trace gives the shape's index in that table.
      GuestTexture texture = shape;
      texture.format = format;
      ExpectDecoded(Bind(texture), texture);
    }
    context().FinishFrame();
  }
}

TEST_F(TextureLoadTest, GivesTheKnownAnswers) {
  // Worked by hand: 0xF800 fills the top five bits of k_5_6_5, its third component, which alpha
  // repeats. 0x1234 gives nibbles 4, 3, 2, 1 from the low end, each doubled, so 4 becomes 0x44. In
  // k_24_8 the low byte is ignored and 0xFFFFFF is exactly 1.0, or 0x3F800000. In k_24_8_FLOAT an
  // exponent of 15 with no fraction is 1.0 too.
  const struct {
    xenos::TextureFormat format;
    Bytes guest;
    Bytes first_texel;
  } kCases[] = {
      {k_5_6_5, {0x00, 0xF8}, {0x00, 0x00, 0xFF, 0xFF}},
      {k_4_4_4_4, {0x34, 0x12}, {0x44, 0x33, 0x22, 0x11}},
      {k_24_8, {0x00, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x80, 0x3F}},
      {k_24_8_FLOAT, {0xFF, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {k_24_8_FLOAT, {0x00, 0x00, 0x00, 0xF0}, {0x00, 0x00, 0x80, 0x3F}},
      // Equal end points select the palettes with transparent black, and with 0 and 255.
      {k_DXT1, {0xFF, 0xFF, 0xFF, 0xFF, 3}, {0, 0, 0, 0}},
      {k_DXT5A, {9, 9, 7}, {255}},
  };
  for (const auto& [format, guest, first_texel] : kCases) {
    // At 1x1 the level is a single texel, so the whole readback can be compared. It also forces
    // the DXT formats to be decompressed. The two k_24_8_FLOAT cases describe the same texture, so
    // the second relies on the write being noticed.
    const GuestTexture texture{.format = format, .width = 1, .height = 1};
    StoreBytes(texture.base, guest);
    EXPECT_EQ(Read(Bind(texture)), first_texel) << static_cast<int>(format);
  }
}

TEST_F(TextureLoadTest, DecompressesPartialBlocksAndOnDevicesWithoutBc) {
  StoreNoise(GuestTexture().base);
  const GuestTexture whole_blocks{.format = k_DXT1, .width = 32};
  EXPECT_EQ(Bind(whole_blocks)->format(), gpu::Format::kBc1Unorm);
  // 30 is no multiple of 4, so the last column of blocks would be partial.
  EXPECT_EQ(Bind({.format = k_DXT1, .width = 30})->format(), gpu::Format::kRgba8Unorm);

  // Textures and guest memory belong to the old device, so they go before it is replaced and are
  // started again afterwards, guest memory first. The noise in memory_ stays in place for the
  // final comparison.
  textures_.reset();
  guest_memory_.reset();
  CreateDevice({.adjust = [](gpu::AdapterInfo& info) { info.features.bc_textures = false; }});
  StartGuestMemory();
  StartTextures();
  EXPECT_TRUE(log_.Contains("no BC texture formats"));
  EXPECT_EQ(Bind(whole_blocks)->format(), gpu::Format::kRgba8Unorm);
  ExpectDecoded(Bind(whole_blocks), whole_blocks);
}

TEST_F(TextureLoadTest, RecordedLoadsOutliveTheirTexturesAndTheLoadBuffer) {
  StoreNoise(GuestTexture().base);
  // With a threaded queue, recorded work may run after the calls below return, so a load could
  // find its resources already released.
  queue().SetThreaded(true);
  const GuestTexture first{.format = k_5_6_5, .tiled = true};
  const GuestTexture second{.format = k_CTX1};
  // The references keep the views alive past textures_.reset(); plain pointers would dangle.
  const gpu::Ref<gpu::TextureView> first_view = Bind(first);
  const gpu::Ref<gpu::TextureView> second_view = Bind(second);
  // 1024 x 1025 texels of 4 bytes come to just over 4 MiB.
  Bind({.width = 1024, .height = 1025});  // Needs a larger load buffer.
  textures_.reset();

  ExpectDecoded(first_view.get(), first);
  ExpectDecoded(second_view.get(), second);
}

}  // namespace
}  // namespace kestrane
