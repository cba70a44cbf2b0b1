// Test pictures for the post-processing passes: hard edges drawn on the CPU, and the way to read
// them back as grey levels.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace test {

// Grey levels from 0 to 1, row by row.
struct GreyImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<float> values;

  float at(uint32_t x, uint32_t y) const { return values[y * width + x]; }
};

// White where `inside(x, y)` holds at the pixel's centre, with `samples` x `samples` points per
// pixel averaged: 1 gives the aliased picture, more its reference.
inline GreyImage DrawShape(uint32_t width, uint32_t height, uint32_t samples,
                           const std::function<bool(double x, double y)>& inside) {
  GreyImage image{width, height, std::vector<float>(size_t{width} * height)};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t hits = 0;
      for (uint32_t sy = 0; sy < samples; ++sy) {
        for (uint32_t sx = 0; sx < samples; ++sx) {
          hits += inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples) ? 1 : 0;
        }
      }
      image.values[y * width + x] = static_cast<float>(hits) / (samples * samples);
    }
  }
  return image;
}

inline std::vector<uint32_t> ToRgba8(const GreyImage& image) {
  std::vector<uint32_t> texels;
  for (const float value : image.values) {
    const auto level = static_cast<uint32_t>(std::lround(value * 255));
    texels.push_back(0xFF000000u | level << 16 | level << 8 | level);
  }
  return texels;
}

inline GreyImage FromRgba8(const std::vector<uint32_t>& texels, uint32_t width) {
  GreyImage image{width, static_cast<uint32_t>(texels.size() / width), {}};
  for (const uint32_t texel : texels) image.values.push_back((texel >> 8 & 0xFF) / 255.0f);
  return image;
}

// Of the difference between two pictures of the same size.
inline double RootMeanSquare(const GreyImage& a, const GreyImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.values.size(); ++i) {
    const double difference = a.values[i] - b.values[i];
    sum += difference * difference;
  }
  return std::sqrt(sum / a.values.size());
}

// Pixels strictly between black and white.
inline int Intermediates(const GreyImage& image) {
  int count = 0;
  for (const float value : image.values) count += value > 0.05f && value < 0.95f ? 1 : 0;
  return count;
}

}  // namespace test
