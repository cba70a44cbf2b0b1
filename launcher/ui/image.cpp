/*
 * Hands encoded pictures to the platform's decoder with a source rectangle and a target size. The
 * loaders ask for the picture's size first and give up when there is none, which also covers a
 * file that cannot be read; they differ in the part they take and the size they produce. Saving
 * encodes in memory before the file is touched.
 */
#include "launcher/ui/image.h"

#include <algorithm>
#include <vector>

#include "common/replace_file.h"
#include "platform/files.h"

namespace launcher {
namespace {

using platform::Resampling;
using platform::Size;

constexpr int kMaxUnscaledSide = 1024;

// Empty, and so no picture, when the file cannot be read.
std::vector<uint8_t> ContentsOf(const std::filesystem::path& file) {
  return platform::ReadFileBytes(file).value_or({});
}

}  // namespace

std::optional<Image> LoadImageWic(const std::filesystem::path& file) {
  return LoadImageWicMemory(ContentsOf(file));
}

std::optional<Image> LoadImageWicMemory(std::span<const uint8_t> bytes) {
  const std::optional<Size> size = platform::ReadImageSize(bytes);
  // A longer side of exactly 1024 still passes.
  if (!size || std::max(size->width, size->height) > kMaxUnscaledSide) return std::nullopt;
  return platform::DecodeImage(bytes, {.size = *size}, *size, Resampling::kAverage);
}

std::optional<Image> LoadImageWicFit(const std::filesystem::path& file, int size) {
  const std::vector<uint8_t> bytes = ContentsOf(file);
  const std::optional<Size> whole = platform::ReadImageSize(bytes);
  if (!whole) return std::nullopt;
  const int side = std::min(whole->width, whole->height);
  // For 1920 x 1080 the side is 1080 and the square starts at (420, 0).
  const platform::PixelRect square{
      (whole->width - side) / 2, (whole->height - side) / 2, {side, side}};
  return platform::DecodeImage(bytes, square, {size, size}, Resampling::kCubic);
}

std::optional<Image> LoadImageWicScaled(const std::filesystem::path& file, Size size,
                                        Size* source_size) {
  const std::vector<uint8_t> bytes = ContentsOf(file);
  const std::optional<Size> whole = platform::ReadImageSize(bytes);
  if (!whole) return std::nullopt;
  if (source_size) *source_size = *whole;
  return platform::DecodeImage(bytes, {.size = *whole}, size, Resampling::kAverage);
}

bool SaveAvatarPng(const std::filesystem::path& file, const Image& image) {
  const auto png = platform::EncodePng(image);
  // The result of ReplaceFile tests as true on failure, hence the negation.
  return png && !common::ReplaceFile(file, *png);
}

}  // namespace launcher
