#pragma once

#include <cstdint>
#include <span>

namespace common {

// The CRC-32 of zip and PNG. To continue over more bytes, pass the result so far.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t so_far = 0);

}  // namespace common
