// Help for those who make replacement images: a log line (kestrane_texture_log) and a DDS file
// (kestrane_texture_dump) for each texture hash, the first time this process sees it.

#pragma once

#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/texture/texture.h"

namespace kestrane {

// Reads the two options once, at the first call. Any thread.
void FirstSight(const qor::graphics::Texture& texture, uint64_t base_hash,
                const uint8_t* physical_base);

}  // namespace kestrane
