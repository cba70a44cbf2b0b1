/*
 * Finds the execution info in a XEX2 header's table of keys and values, and returns the title id
 * stored 12 bytes past the offset that its value gives.
 */
#include "common/xex_header.h"

#include "common/byte_reader.h"

namespace common {

uint32_t XexTitleId(std::span<const uint8_t> executable) {
  constexpr uint64_t kHeaderCountOffset = 20;
  constexpr uint64_t kHeaderTableOffset = 24;
  constexpr uint64_t kHeaderBytes = 8;  // A key and a value.
  constexpr uint32_t kExecutionInfoKey = 0x00040006;
  constexpr uint64_t kTitleIdInExecutionInfo = 12;

  const ByteReader reader(executable);
  if (!reader.HasText(0, "XEX2")) return 0;
  const uint32_t count = reader.BigU32(kHeaderCountOffset).value_or(0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t header = kHeaderTableOffset + i * kHeaderBytes;
    const auto value = reader.BigU32(header + sizeof(uint32_t));
    // The count comes from the executable; one larger than the data can hold ends here.
    if (!value) break;
    if (reader.BigU32(header) == kExecutionInfoKey) {
      return reader.BigU32(*value + kTitleIdInExecutionInfo).value_or(0);
    }
  }
  return 0;
}

}  // namespace common
