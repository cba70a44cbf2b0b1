// A replacement image, decoded and with all its mip levels. Any thread.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace kestrane {

// Darkens a bright picture to suit the game's dark scenes. Any negative brightness means this.
inline constexpr float kAutomaticBrightness = -1;

struct DecodedImage {
  std::string name;  // Of the file, for the log.
  uint32_t width = 0;
  uint32_t height = 0;
  float brightness = 1;  // The factor that was applied.
  // Tightly packed RGBA, from the whole image down to 1 x 1.
  std::vector<std::vector<uint8_t>> levels{};
};

// A `brightness` below 1 darkens the colours. A file that is no usable image is logged.
std::optional<DecodedImage> DecodeImage(const platform::Path& file, float brightness);

}  // namespace kestrane
