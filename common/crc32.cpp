#include "common/crc32.h"

#include <zlib.h>

namespace common {

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t so_far) {
  // zlib takes a null pointer as a request for the initial value.
  if (bytes.empty()) return so_far;
  return static_cast<uint32_t>(crc32_z(so_far, bytes.data(), bytes.size()));
}

}  // namespace common
