/*
 * Saves small made-up images as PNG, loads them back through the different loaders and compares
 * pixels. The images vary only from column to column, so reading the top row is enough to see what
 * was cropped, scaled or swapped. Each test has its own temporary folder.
 */
#include "launcher/ui/image.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "tests/support/files.h"

namespace launcher {
namespace {

using Pixel = std::array<uint8_t, 4>;
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};

// Two pixels side by side, red and blue.
constexpr uint8_t kBmp[] = {
    'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54,  0,   0, 0,         // File header.
    40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,   0,   1, 0, 24, 0,  // 2 x 1, 24 bits.
    0,   0,   0,  0, 8, 0, 0, 0, 0, 0, 0,   0,   0, 0, 0,  0,
    0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0,  0};

// The pixels are stored row by row, four bytes each. With a width of 5, pixel 7 lies in column 2
// of the second row.
Image Columns(int width, int height, const std::function<Pixel(int x)>& color) {
  Image image{.pixels = {}, .width = width, .height = height};
  for (int i = 0; i < width * height; ++i) {
    const Pixel pixel = color(i % width);
    image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
  }
  return image;
}

Pixel TopRow(const Image& image, int x) {
  // at() throws when the image is empty or x lies past the data, instead of reading beyond it.
  const uint8_t* pixel = &image.pixels.at(x * 4);
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

class ImageTest : public testing::Test {
 protected:
  // The assertion ends only this helper, not the test that called it.
  void Save(const Image& image) { ASSERT_TRUE(SaveAvatarPng(file_, image)); }

  test::TempFolder folder_;
  // Built from folder_, which must be declared first. The blank and the umlaut take every path
  // through names beyond plain ASCII.
  const platform::Path file_ = folder_ / "bild ä.png";
};

TEST_F(ImageTest, DecodesToRedGreenBlueAlphaAndRefusesRubbish) {
  const auto image = LoadImageWicMemory(kBmp);
  ASSERT_TRUE(image);
  EXPECT_EQ(TopRow(*image, 0), kRed);
  EXPECT_EQ(TopRow(*image, 1), kBlue);

  EXPECT_FALSE(LoadImageWicMemory({}));
  EXPECT_FALSE(LoadImageWicMemory(std::span(kBmp).subspan(1)));
  EXPECT_FALSE(LoadImageWic(file_));
}

TEST_F(ImageTest, RefusesSidesAbove1024) {
  Save(Image::Blank(1024, 1024));
  EXPECT_TRUE(LoadImageWic(file_));
  // The limit holds for each side and not for the area: this image has far fewer pixels than the
  // one above. Saving has no such limit.
  Save(Image::Blank(1025, 10));
  EXPECT_FALSE(LoadImageWic(file_));
}

TEST_F(ImageTest, SavedPixelsComeBackWithTheirAlpha) {
  // 50 * x reaches 200 at most, so it fits a byte. At alpha 128, a blue of 200 would come back as
  // about 100 if colours were multiplied by their alpha.
  const Image image = Columns(5, 3, [](int x) { return Pixel{uint8_t(50 * x), 7, 200, 128}; });
  test::WriteFile(file_, "an older avatar");
  Save(image);
  EXPECT_TRUE(test::ReadFile(file_).starts_with("\x89PNG"));
  EXPECT_EQ(LoadImageWic(file_).value().pixels, image.pixels);
}

TEST_F(ImageTest, AFailedSaveLeavesNothingBehind) {
  // Writing a file below file_ turns file_ itself into a folder, which the save cannot replace.
  // Afterwards that one file is all there is, so no half-written picture stays beside it.
  test::WriteFile(file_ / "in the way", "x");
  EXPECT_FALSE(SaveAvatarPng(file_, Image::Blank(4, 4)));
  EXPECT_EQ(test::ReadTree(folder_.path()).size(), 1u);
}

TEST_F(ImageTest, FitTakesTheMiddleSquare) {
  // The middle square covers columns 50 to 249, green up to 149 and blue from 150. Red at either
  // edge would show a wrong crop.
  Save(Columns(300, 200, [](int x) {
    return x < 50 || x >= 250 ? kRed : x < 150 ? kGreen : kBlue;
  }));
  for (const int size : {200, 64}) {
    const Image square = LoadImageWicFit(file_, size).value();
    EXPECT_EQ(square.height, size);
    EXPECT_EQ(TopRow(square, 0), kGreen);
    EXPECT_EQ(TopRow(square, size - 1), kBlue);
  }
}

TEST_F(ImageTest, ScalingReportsTheFilesOwnSize) {
  // The impossible size shows that a failed load leaves the caller's value untouched.
  platform::Size source{-1, -1};
  EXPECT_FALSE(LoadImageWicScaled(file_, {96, 192}, &source));
  EXPECT_EQ(source.width, -1);

  // A width of 1280 is more than LoadImageWic accepts, but the scaling loader takes it. The result
  // has exactly the size asked for, whatever the shape of the source.
  Save(Columns(1280, 48, [](int x) { return x < 640 ? kRed : kBlue; }));
  const Image scaled = LoadImageWicScaled(file_, {96, 192}, &source).value();
  EXPECT_EQ(source, (platform::Size{1280, 48}));
  EXPECT_EQ(scaled.pixels.size(), 96u * 192 * 4);
  EXPECT_EQ(TopRow(scaled, 95), kBlue);
}

}  // namespace
}  // namespace launcher
