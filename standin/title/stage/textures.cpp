/*
 * Computes textures from small functions that give a colour for a point. Paint samples such a
 * pattern at 256 by 256 texel centres, converts the texels to the texture's format and uploads
 * them, then averages them down for the next mip level. Colours stay floats until the upload, so
 * rounding does not add up from level to level.
 */
#include "standin/title/stage/textures.h"

#include <algorithm>
#include <vector>

#include "standin/title/stage/geometry.h"

namespace sample::stage {
namespace {

using d3d::Color;
using d3d::xenos::ClampMode;
using d3d::xenos::TextureFormat;

constexpr uint32_t kSize = 256;
// Sides of 256 down to 8, so the smallest level still divides into blocks of 4.
constexpr uint32_t kLevels = 6;
constexpr uint32_t kBlockSize = 4;

// The colour at a point of the unit square.
using Pattern = Color (*)(float u, float v);

float Fraction(float value) {
  return value - std::floor(value);
}

// From 0 to 1, and the same for the same two numbers.
float Scatter(float a, float b) {
  return Fraction(std::sin(std::floor(a) * 127.1f + std::floor(b) * 311.7f) * 437.585f);
}

Color Shade(Color color, float light) {
  return {color[0] * light, color[1] * light, color[2] * light, color[3]};
}

Color Planks(float u, float v) {
  const float plank = u * 8;
  // Each plank's joints are shifted by an amount of its own. From v = 0 to 1 this grows by a whole
  // 2, so the joints line up where the texture repeats.
  const float along = v * 2 + Scatter(plank, 0);
  const bool in_gap = Fraction(plank) < 0.06f || Fraction(along) < 0.012f;
  const float grain = 0.08f * Scatter(u * kSize, Scatter(plank, 1) * 9 + v * 4);
  return Shade({0.72f, 0.52f, 0.36f, 1}, in_gap ? 0.35f : 0.7f + 0.22f * Scatter(plank, 2) + grain);
}

Color Bricks(float u, float v) {
  const float course = v * 8;
  // Each course lies half a brick further on. Eight courses add up to four whole bricks, so the
  // joints meet again where the texture repeats.
  const float brick = u * 4 + std::floor(course) / 2;
  const bool in_joint = Fraction(course) < 0.1f || Fraction(brick) < 0.05f;
  // The remainder gives a brick that is cut by the texture's edge the same tone on both sides: 0.5
  // and 4.5 both become 0.5.
  const float tone =
      0.25f * Scatter(std::fmod(brick, 4.0f), course) + 0.08f * Scatter(u * 128, v * 128);
  return Shade({0.62f, 0.56f, 0.6f, 1}, in_joint ? 0.3f : 0.6f + tone);
}

Color Speaker(float u, float v) {
  constexpr Color kGrey = {1, 1, 1.06f, 1};
  if (std::max(std::abs(u - 0.5f), std::abs(v - 0.5f)) > 0.47f) return Shade(kGrey, 0.42f);
  const float radius = std::hypot(u - 0.5f, v - 0.5f);
  if (radius < 0.1f) return Shade(kGrey, 0.75f - 3 * std::hypot(u - 0.47f, v - 0.47f));
  if (radius < 0.35f) return Shade(kGrey, 0.05f + 0.45f * radius + 0.35f * (v - 0.5f) * radius);
  return Shade(kGrey, radius < 0.385f ? 0.6f : 0.2f);
}

Color Highway(float u, float v) {
  // The first match wins: the rails cover the line across at each repeat, and that line covers the
  // ones between lanes.
  if (std::min(u, 1 - u) < kRailShare) return {0.77f, 0.86f, 0.23f, 1};
  if (v < 0.03f) return {0.6f, 0.64f, 0.74f, 0.95f};
  const float across_lane = Fraction((u - kRailShare) / (1 - 2 * kRailShare) * kLanes);
  if (std::min(across_lane, 1 - across_lane) < 0.018f) return {0.4f, 0.43f, 0.53f, 0.95f};
  const bool in_chevron = Fraction(v * 2 + std::abs(u - 0.5f) * 2) < 0.5f;
  return Shade({0.08f, 0.09f, 0.16f, 0.93f}, in_chevron ? 1.45f : 1);
}

Color Glow(float u, float v) {
  const float strength = std::max(1 - 2 * std::hypot(u - 0.5f, v - 0.5f), 0.0f);
  // Squared for a soft edge: half way out the strength is 0.5 and the alpha 0.25.
  return {1, 1, 1, strength * strength};
}

// The next mip level of a square of `size` texels a side.
std::vector<Color> Halved(const std::vector<Color>& texels, uint32_t size) {
  std::vector<Color> half(texels.size() / 4);
  for (uint32_t i = 0; i < texels.size(); ++i) {
    // With a size of 4, texel 6 is in row 1, column 2, and goes to row 0, column 1. Four texels
    // add a quarter each.
    Color& mean = half[i / size / 2 * (size / 2) + i % size / 2];
    for (size_t channel = 0; channel < mean.size(); ++channel) {
      mean[channel] += texels[i][channel] / 4;
    }
  }
  return half;
}

uint32_t Quantize(float value, uint32_t most) {
  return static_cast<uint32_t>(
      std::lround(std::clamp(value, 0.0f, 1.0f) * static_cast<float>(most)));
}

std::vector<uint32_t> ToRgba8(const std::vector<Color>& texels) {
  std::vector<uint32_t> words;
  for (const Color& c : texels) {
    words.push_back(Quantize(c[0], 255) | Quantize(c[1], 255) << 8 | Quantize(c[2], 255) << 16 |
                    Quantize(c[3], 255) << 24);
  }
  return words;
}

// The block's lightest and darkest texels are its two colours, which suits patterns of one hue.
uint64_t CompressBlock(const std::array<Color, kBlockSize * kBlockSize>& block) {
  const auto lightness = [](const Color& c) { return c[0] + c[1] + c[2]; };
  const auto to_565 = [](const Color& c) {
    return Quantize(c[0], 31) << 11 | Quantize(c[1], 63) << 5 | Quantize(c[2], 31);
  };
  const auto [dark, light] = std::ranges::minmax(block, {}, lightness);
  uint64_t bits = to_565(light) | to_565(dark) << 16;
  // DXT1 takes a first colour that is not greater than the second as a sign of its mode with
  // transparency. Returning here leaves the selectors at 0, the light colour for the whole block,
  // and avoids 0 / 0 in a block of one colour.
  if (to_565(light) <= to_565(dark)) return bits;

  // Selector 0 is the first colour, 1 the second, and 2 and 3 are the blends nearer to each. A
  // share of 0.4 rounds to 1 of 3, which is selector 3.
  constexpr uint64_t kSelectorsFromDark[] = {1, 3, 2, 0};
  for (size_t i = 0; i < block.size(); ++i) {
    const float share =
        (lightness(block[i]) - lightness(dark)) / (lightness(light) - lightness(dark));
    bits |= kSelectorsFromDark[Quantize(share, 3)] << (32 + 2 * i);
  }
  return bits;
}

std::vector<uint64_t> ToDxt1(const std::vector<Color>& texels, uint32_t size) {
  std::vector<uint64_t> blocks;
  for (uint32_t top = 0; top < size; top += kBlockSize) {
    for (uint32_t left = 0; left < size; left += kBlockSize) {
      std::array<Color, kBlockSize * kBlockSize> block;
      for (uint32_t i = 0; i < block.size(); ++i) {
        block[i] = texels[(top + i / kBlockSize) * size + left + i % kBlockSize];
      }
      blocks.push_back(CompressBlock(block));
    }
  }
  return blocks;
}

d3d::Texture Paint(d3d::Device& device, Pattern pattern, TextureFormat format, ClampMode clamp) {
  const bool compressed = format == TextureFormat::k_DXT1;
  const d3d::Texture texture = device.CreateTexture(
      {.width = kSize,
       .height = kSize,
       .format = format,
       .levels = kLevels,
       .clamp = clamp,
       .endian = compressed ? d3d::xenos::Endian::k8in16 : d3d::xenos::Endian::k8in32});

  std::vector<Color> texels;
  const auto centre = [](uint32_t texel) { return (static_cast<float>(texel) + 0.5f) / kSize; };
  for (uint32_t i = 0; i < kSize * kSize; ++i) {
    texels.push_back(pattern(centre(i % kSize), centre(i / kSize)));
  }
  for (uint32_t level = 0; level < kLevels; ++level) {
    if (compressed) {
      device.Upload(texture, ToDxt1(texels, kSize >> level), level);
    } else {
      device.Upload(texture, ToRgba8(texels), level);
    }
    // After the upload, as the size given here is that of the level just sent.
    texels = Halved(texels, kSize >> level);
  }
  return texture;
}

}  // namespace

// CompressBlock ignores alpha, so the two patterns whose alpha varies are kept as full 32-bit
// texels.
Textures::Textures(d3d::Device& device)
    : white(device.CreateTexture({}, std::array{0xFFFFFFFFu})),
      planks(Paint(device, Planks, TextureFormat::k_DXT1, ClampMode::kRepeat)),
      bricks(Paint(device, Bricks, TextureFormat::k_DXT1, ClampMode::kRepeat)),
      speaker(Paint(device, Speaker, TextureFormat::k_DXT1, ClampMode::kClampToEdge)),
      highway(Paint(device, Highway, TextureFormat::k_8_8_8_8, ClampMode::kRepeat)),
      glow(Paint(device, Glow, TextureFormat::k_8_8_8_8, ClampMode::kClampToEdge)) {}

}  // namespace sample::stage
