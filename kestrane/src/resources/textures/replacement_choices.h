// Replacement images chosen while the game runs. The choices belong to the process, so they outlast
// a texture cache. A worker thread decodes them, and each shows from the next frame after that, in
// place of the folder's image for its hash. Any thread may call anything here.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kestrane/src/resources/textures/replacement_image.h"
#include "platform/paths.h"

namespace kestrane {

// An empty `image` takes the choice back. For `brightness` see DecodeImage.
void ChooseReplacement(uint64_t hash, const platform::Path& image, float brightness);
// Decodes an image that may be chosen soon.
void PrepareReplacement(const platform::Path& image, float brightness);

struct ImageChoice {
  platform::Path image{};
  float brightness = 1;

  bool operator==(const ImageChoice&) const = default;
};

struct ChosenReplacement {
  uint64_t hash;
  ImageChoice choice;
  std::shared_ptr<const DecodedImage> decoded;  // Null until it is decoded, or if it cannot be.
};

// Every choice, taken back or not, if anything has happened since the call that last updated
// `generation` (start it at 0). Otherwise none, at the cost of one atomic read.
std::vector<ChosenReplacement> ChoicesIfChanged(uint64_t& generation);

}  // namespace kestrane
