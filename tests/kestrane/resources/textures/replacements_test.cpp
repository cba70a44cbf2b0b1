/*
 * Checks how images on disk take the place of guest textures, from the decoder and the folder
 * search up to a bound view. The first tests call DecodeImage and FindReplacementFiles directly on
 * files in a temporary folder. The ReplacementsTest cases run the texture cache instead: they
 * begin frames until a log line shows that an image is ready, then bind a texture whose zero bytes
 * hash to kHash and read its pixels back. Counts of log lines tell how often an image was decoded
 * or drawn.
 */
#include "kestrane/src/resources/textures/replacements.h"

#include <stb_image_write.h>

#include "tests/kestrane/resources/textures/textures_fixture.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace kestrane {
namespace {

// Of 4096 zero bytes, which is what GuestTexture{} holds. From xxhsum -H3.
constexpr uint64_t kHash = 0x93D76FE148C689BA;
const std::string kHashText = "93D76FE148C689BA";

const Bytes kRed = {255, 0, 0, 255};
const Bytes kWhite = {255, 255, 255, 255};

// One row of RGBA pixels, or `height` of them.
void WritePng(const platform::Path& path, const Bytes& pixels, int height = 1) {
  Bytes file;
  const auto append = [](void* to, void* data, int size) {
    std::copy_n(static_cast<uint8_t*>(data), size, std::back_inserter(*static_cast<Bytes*>(to)));
  };
  // The width follows from the byte count: 40 bytes in 2 rows give 40 / 4 / 2 = 5 pixels. A stride
  // of 0 tells stb that the rows are tightly packed.
  stbi_write_png_to_func(append, &file, pixels.size() / 4 / height, height, 4, pixels.data(), 0);
  test::WriteFile(path, file);
}

TEST(ReplacementImageTest, AppliesTheBrightness) {
  // Products are rounded and stop at 255: 255 * 0.5 = 127.5 gives 128. With -1 the factor depends
  // on the image: about 0.35 for 255, 0.4 for 128 and 1 for 40. Alpha stays at 200.
  const struct {
    uint8_t grey;
    float brightness;
    uint8_t expected;
  } kCases[] = {{255, 1, 255}, {255, 3, 255}, {255, 0.5f, 128},
                {255, -1, 90}, {128, -1, 51}, {40, -1, 40}};
  const test::TempFolder folder;
  for (const auto& [grey, brightness, expected] : kCases) {
    WritePng(folder / "a.png", {grey, grey, grey, 200});
    EXPECT_EQ(DecodeImage(folder / "a.png", brightness)->levels,
              (std::vector<Bytes>{{expected, expected, expected, 200}}));
  }
}

// 5x2 halves to 2x1, so the fifth column, all 255, must not leak into the average. The texels are
// (0 + 10 + 2 + 12) / 4 = 6 and 106 / 4 = 26.5, rounded to 27; the last level is 33 / 2 = 16.5,
// rounded to 17.
TEST(ReplacementImageTest, AveragesMipsWithoutTheOddColumn) {
  const test::TempFolder folder;
  Bytes pixels;
  for (const uint8_t value : {0, 10, 20, 31, 255, 2, 12, 22, 33, 255})
    pixels.insert(pixels.end(), 4, value);
  WritePng(folder / "a.png", pixels, 2);
  EXPECT_EQ(DecodeImage(folder / "a.png", 1)->levels,
            (std::vector<Bytes>{pixels, {6, 6, 6, 6, 27, 27, 27, 27}, {17, 17, 17, 17}}));
}

TEST(ReplacementImageTest, GivesAReasonOnlyForWhatTheDecoderRejects) {
  const test::TempFolder folder;
  const test::CapturedLog log;
  test::WriteFile(folder / "text.png", "no picture");
  test::WriteFile(folder / "empty.png", "");
  WritePng(folder / "wide.png", Bytes(16385 * 4));
  for (const char* name : {"text.png", "empty.png", "wide.png", "missing.png"}) {
    EXPECT_FALSE(DecodeImage(folder / name, 1));
  }
  EXPECT_EQ(log.Count("could not be read"), 4);
  // The colon leads into the decoder's reason, which text.png alone gets. The row in wide.png is
  // one pixel longer than 16384.
  EXPECT_EQ(log.Count("could not be read: "), 1);
  EXPECT_TRUE(log.Contains("text.png could not be read: "));
}

// Order goes by path component: folder a comes before a-b, although '-' sorts before '/' in plain
// text. Names with 17 or 15 digits, a .gif and a folder named like an image are passed over.
TEST(ReplacementFolderTest, TakesTheFirstImageOfEachHashInPathOrder) {
  const test::TempFolder folder;
  const test::CapturedLog log;
  for (const char* name :
       {"a-b/0123456789abcdef.jpg", "a/deep/0123456789ABCDEF-old.png", "00000000000000fF.old.TGA",
        "00123456789ABCDEF.png", "0123456789abcde.png", "1111111111111111.gif",
        "2222222222222222.png/readme.txt"}) {
    test::WriteFile(folder / name, "");
  }
  const std::vector<ReplacementFile> files = FindReplacementFiles(folder.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].hash, 0xFFu);
  EXPECT_EQ(files[1].hash, 0x0123456789ABCDEFu);
  EXPECT_EQ(files[1].path, folder / "a/deep/0123456789ABCDEF-old.png");
  EXPECT_EQ(log.Count("name the same texture"), 1);
  EXPECT_TRUE(log.Contains("0123456789abcdef.jpg name the same texture; the first is used"));
}

class ReplacementsTest : public TexturesTest {
 protected:
  void SetUp() override {
    // The image must exist before the base class starts the texture cache, and folder_ and option_
    // are already set up by then as members.
    WritePng(folder_ / ("sub/" + kHashText + " himmel-天.PNG"), kRed);
    TexturesTest::SetUp();
    RunFramesUntil(kHashText + ": " + kHashText + " himmel-天.PNG ready (1x1, 1 levels)");
  }

  void RunFramesUntil(const std::string& text, int count = 1) {
    // Each poll begins a frame, as the cache needs frames to take up finished work. The count
    // covers the whole log, earlier lines included.
    ASSERT_TRUE(test::Eventually([&] {
      BeginFrame();
      return log_.Count(text) >= count;
    })) << log_.Text();
  }

  const test::TempFolder folder_;
  const test::ScopedFlag option_{"kestrane_texture_replacements",
                                 platform::Utf8FromPath(folder_.path())};
};

TEST_F(ReplacementsTest, AFolderImageIsBoundWhereItFits) {
  EXPECT_EQ(Read(Bind({})), kRed);
  // 128x32 in 4x4 blocks of 16 bytes is 32 * 8 * 16 = 4096 bytes, so this texture has the same
  // hash as the default one.
  EXPECT_EQ(Read(Bind({.format = k_DXT4_5, .width = 128, .height = 32})), kRed);
  EXPECT_EQ(log_.Count("drawn with " + kHashText), 1);

  // The same bytes, but asked for signed and under another swizzle; then other bytes.
  EXPECT_EQ(Bind({}, /*want_signed=*/true)->width(), 32u);
  EXPECT_EQ(Bind({.format = k_16_16})->width(), 32u);
  Store(GuestTexture().base, 1);
  EXPECT_EQ(Bind({})->width(), 32u);
}

TEST_F(ReplacementsTest, AChoiceWinsUntilItIsTakenBack) {
  WritePng(folder_ / "white.png", kWhite);
  PrepareReplacement(folder_ / "white.png", kAutomaticBrightness);
  ChooseReplacement(kHash, folder_ / "white.png", kAutomaticBrightness);
  RunFramesUntil(kHashText + ": now white.png (1x1, brightness 0.35)");
  const gpu::Ref<gpu::TextureView> chosen = Bind({});
  EXPECT_EQ(Read(chosen.get()), (Bytes{90, 90, 90, 255}));

  // A second hash shares the decoded image and the texture.
  const uint32_t references = chosen->ref_count();
  ChooseReplacement(kHash + 1, folder_ / "white.png", kAutomaticBrightness);
  BeginFrame();
  EXPECT_EQ(chosen->ref_count(), references + 1);
  EXPECT_EQ(log_.Count("texture image white.png decoded"), 1);

  ChooseReplacement(kHash, {}, 1);
  ChooseReplacement(kHash + 1, {}, 1);
  BeginFrame();
  EXPECT_TRUE(log_.Contains(kHashText + ": its own again"));
  EXPECT_EQ(Read(Bind({})), kRed);
  // The cache holds on to an image it has stopped using for a few frames. The ninth frame after
  // the one that took the choices back drops both of its references; the one in chosen keeps the
  // view alive to be counted.
  for (int frame = 0; frame < 8; ++frame) BeginFrame();
  EXPECT_EQ(chosen->ref_count(), references + 1);
  BeginFrame();
  EXPECT_EQ(chosen->ref_count(), references - 1);
}

TEST_F(ReplacementsTest, OnlyTheTwoNewestUnusedImagesStayDecoded) {
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    WritePng(folder_ / name, kWhite);
    PrepareReplacement(folder_ / name, 1);
  }
  RunFramesUntil("c.png decoded");
  // Asked for before a.png, because decoding that one again could push b.png out.
  PrepareReplacement(folder_ / "b.png", 1);
  PrepareReplacement(folder_ / "a.png", 1);
  RunFramesUntil("a.png decoded", 2);
  EXPECT_EQ(log_.Count("b.png decoded"), 1);
}

}  // namespace
}  // namespace kestrane
