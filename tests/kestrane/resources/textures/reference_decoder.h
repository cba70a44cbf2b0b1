#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/texture_fetch.h"

namespace test {

// What one layer of one level must hold on the host, tightly packed, worked out a texel at a time
// on the processor. With `keep_blocks`, a compressed format is only untiled and swapped.
std::vector<uint8_t> DecodeLevel(const uint8_t* physical_base, const GuestTexture& texture,
                                 uint32_t level, uint32_t layer, bool keep_blocks);

}  // namespace test
