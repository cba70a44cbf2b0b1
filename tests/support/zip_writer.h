#pragma once

// Writes zip archives for tests and benchmarks, including the damaged and unsupported ones that a
// reader must refuse. Every field can be set wrong on purpose.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct ZipFixtureEntry {
  std::string name;
  std::string data;
  uint16_t method = 8;  // 8 deflates the data, anything else stores it as it is.
  uint16_t flags = 0;
  std::optional<uint32_t> crc32;              // The data's own by default.
  std::optional<uint32_t> uncompressed_size;  // The data's own by default.
  std::string local_extra;
  std::string central_extra;
};

std::vector<uint8_t> MakeZip(const std::vector<ZipFixtureEntry>& entries,
                             const std::string& comment = "");

}  // namespace test
