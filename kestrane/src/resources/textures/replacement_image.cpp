/*
 * Turns an image file into RGBA pixels with a full mip chain. DecodeImage has ReadImage load level
 * 0 with four channels, scales its colours once by the given or the computed factor, and then
 * makes each further level from the one before. The darkening comes first, so the smaller levels
 * inherit it. A file that is rejected ends the work early with an empty optional.
 */
#include "kestrane/src/resources/textures/replacement_image.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <span>

#include "platform/files.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

constexpr size_t kChannels = 4;
constexpr size_t kColorChannels = 3;
// This also bounds the memory: 16384 x 16384 texels of four bytes make 1 GiB for level 0.
constexpr int kMaxSize = 16384;

// The automatic factor brings the mean luminance down towards the target.
constexpr float kTargetLuminance = 0.2f;
constexpr float kMinAutomaticFactor = 0.35f;

std::optional<DecodedImage> ReadImage(const platform::Path& file) {
  const auto reject = [&](const char* reason) {
    QOR_LOG_WARN("[kestrane] texture replacements: {} could not be read{}{}",
                 platform::Utf8FromPath(file), reason ? ": " : "", reason ? reason : "");
    return std::nullopt;
  };
  const std::vector<uint8_t> bytes = platform::ReadFileBytes(file).value_or({});
  // A failed read and an empty file both arrive here as no bytes. stb_image takes the length as an
  // int, hence the upper bound.
  if (bytes.empty() || bytes.size() > INT_MAX) return reject(nullptr);
  const int size = static_cast<int>(bytes.size());

  // Ask first: a file of a few bytes can claim gigabytes of pixels.
  int width = 0;
  int height = 0;
  const auto in_range = [&] { return std::max(width, std::abs(height)) <= kMaxSize; };
  // When the query itself fails, the load below is still tried, so that its failure reason reaches
  // the log.
  if (stbi_info_from_memory(bytes.data(), size, &width, &height, nullptr) && !in_range()) {
    return reject(nullptr);
  }
  const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(bytes.data(), size, &width, &height, nullptr, kChannels),
      stbi_image_free);
  if (!pixels) return reject(stbi_failure_reason());
  if (width < 1 || height < 1 || !in_range()) return reject(nullptr);

  DecodedImage image{.name = platform::Utf8FromPath(file.filename()),
                     .width = static_cast<uint32_t>(width),
                     .height = static_cast<uint32_t>(height)};
  image.levels.emplace_back(pixels.get(), pixels.get() + kChannels * width * height);
  return image;
}

float AutomaticFactor(std::span<const uint8_t> pixels) {
  double sum = 0;
  for (size_t at = 0; at < pixels.size(); at += kChannels) {
    sum += 0.2126 * pixels[at] + 0.7152 * pixels[at + 1] + 0.0722 * pixels[at + 2];  // Rec. 709
  }
  // The mean is taken of the stored 8-bit values, scaled to 0..1. A mean of 0.4 gives a factor of
  // 0.2 / 0.4 = 0.5; a mean of 0.8 would give 0.25 and is raised to 0.35. A black picture returns
  // 1 before the division by its mean.
  const double mean = sum / (static_cast<double>(pixels.size() / kChannels) * 255);
  if (mean <= kTargetLuminance) return 1;
  return std::max(static_cast<float>(kTargetLuminance / mean), kMinAutomaticFactor);
}

void Darken(std::span<uint8_t> pixels, float factor) {
  const long factor_256ths = std::lround(factor * 256);
  for (size_t at = 0; at < pixels.size(); at += kChannels) {
    // Alpha, the fourth byte, keeps its value.
    for (uint8_t& channel : pixels.subspan(at, kColorChannels)) {
      // Fixed point, rounded to nearest: a factor of 0.5 is 128, so a channel of 201 becomes (128
      // * 201 + 128) >> 8 = 101.
      channel = (factor_256ths * channel + 128) >> 8;
    }
  }
}

// Each texel is the mean of four. The last row or column of an odd size is left out.
std::vector<uint8_t> NextLevel(std::span<const uint8_t> level, uint32_t width, uint32_t height) {
  const size_t next_width = std::max(width / 2, 1u);
  const size_t next_height = std::max(height / 2, 1u);
  // Where the level is one texel wide or high the offset is 0, so the same texel is counted twice
  // instead of reading past the edge.
  const size_t right = width > 1 ? kChannels : 0;
  const size_t below = height > 1 ? width * kChannels : 0;

  std::vector<uint8_t> next(next_width * next_height * kChannels);
  uint8_t* out = next.data();
  for (size_t y = 0; y < next_height; ++y) {
    for (size_t x = 0; x < next_width; ++x) {
      const uint8_t* in = &level[2 * (y * width + x) * kChannels];
      for (size_t channel = 0; channel < kChannels; ++channel, ++in) {
        *out++ = (in[0] + in[right] + in[below] + in[below + right] + 2) >> 2;
      }
    }
  }
  return next;
}

}  // namespace

std::optional<DecodedImage> DecodeImage(const platform::Path& file, float brightness) {
  std::optional<DecodedImage> image = ReadImage(file);
  if (!image) return std::nullopt;

  const std::span<uint8_t> pixels = image->levels.front();
  image->brightness = brightness < 0 ? AutomaticFactor(pixels) : std::min(brightness, 1.0f);
  if (image->brightness < 1) Darken(pixels, image->brightness);

  // Width and height are those of the level being read, not of the one being made: 5 x 2 leads to
  // 2 x 1 and then 1 x 1, where the loop ends.
  for (uint32_t width = image->width, height = image->height; width > 1 || height > 1;
       width = std::max(width / 2, 1u), height = std::max(height / 2, 1u)) {
    image->levels.push_back(NextLevel(image->levels.back(), width, height));
  }
  return image;
}

}  // namespace kestrane
