#pragma once

// Picture files in memory (PNG, JPEG, BMP and whatever else the system knows), through the Windows
// Imaging Component or stb. Any thread may call these. Link platform_ui.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/displays.h"

namespace platform {

// Red, green, blue and straight alpha, a byte each; rows from the top, without padding.
struct Image {
  static constexpr int kBytesPerPixel = 4;

  // Transparent black.
  static Image Blank(int width, int height) {
    return {std::vector<uint8_t>(ByteCount(width, height)), width, height};
  }
  static size_t ByteCount(int width, int height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * kBytesPerPixel;
  }

  int row_bytes() const { return width * kBytesPerPixel; }
  // It has a size, and the pixels for it.
  bool IsWhole() const {
    return width > 0 && height > 0 && pixels.size() == ByteCount(width, height);
  }

  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  Size size;
};

enum class Resampling {
  kCubic,    // Sharp.
  kAverage,  // Quick, and smooth when shrinking.
};

// From the file's header alone. Both sides are positive.
std::optional<Size> ReadImageSize(std::span<const uint8_t> file);

// The part `source` of the first frame, which must lie inside it, scaled to `size`.
std::optional<Image> DecodeImage(std::span<const uint8_t> file, PixelRect source, Size size,
                                 Resampling resampling);

std::optional<std::vector<uint8_t>> EncodePng(const Image& image);

}  // namespace platform
