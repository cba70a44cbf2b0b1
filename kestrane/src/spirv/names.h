// Gives the resources of a SPIR-V module the names by which the GPU layer binds them. Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

struct SpirvResourceName {
  enum class Kind : uint8_t { kDescriptor = 0, kPushConstants = 1 };

  uint32_t set = 0;  // With `binding`, ignored for push constants.
  uint32_t binding = 0;
  Kind kind = Kind::kDescriptor;
  std::string name;
};

// A copy of the module in which every matching variable, and the block it points to, has the
// entry's name. A module without an OpSource gets one.
std::vector<uint32_t> NameSpirvResources(std::span<const uint32_t> words,
                                         std::span<const SpirvResourceName> names);

// `prefix` t3 for image 3, `prefix` s0 for the first sampler.
std::string NameOfPlace(std::string_view prefix, bool image, uint32_t index);

// Renames the images of a descriptor set to `prefix` t0, t1, ... and the samplers that follow them
// to `prefix` s0, s1, ..., so that shaders can share one binding layout. False, with the words
// untouched, when the set holds anything else, too many, or in another order, or the module has no
// names.
bool NameTexturesByPlace(std::vector<uint32_t>& words, uint32_t set, std::string_view prefix,
                         uint32_t max_images, uint32_t max_samplers);

}  // namespace kestrane
