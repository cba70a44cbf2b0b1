#pragma once

// A zip archive read whole into memory: its entries come from the central directory, and each is
// extracted on its own into a buffer of its final size, its CRC-32 checked. Only stored and
// deflated entries are extracted; encrypted entries, ZIP64 and archives of 4 GiB or more are
// refused. Failures are English texts for the caller to show or log; nothing here logs.
//
// One thread uses an archive at a time; separate archives may be used on separate threads.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace launcher {

struct ZipEntry {
  // The stored name bytes, unconverted, except that each backslash became a slash.
  std::string name;
  uint16_t method = 0;  // ZipArchive::kStored, kDeflated, or another that cannot be extracted.
  uint32_t crc32 = 0;   // Of the uncompressed bytes.
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t local_header_offset = 0;
};

class ZipArchive {
 public:
  static constexpr uint16_t kStored = 0;
  static constexpr uint16_t kDeflated = 8;

  // True when the whole central directory was read. After a failure use neither the entries nor
  // the archive.
  [[nodiscard]] bool Open(const platform::Path& path, std::string& error);

  // `out` receives exactly the entry's bytes, which matched its CRC-32, when this returns true.
  // Reads only the archive in memory, so entries may be extracted in any order.
  [[nodiscard]] bool Extract(const ZipEntry& entry, std::vector<uint8_t>& out,
                             std::string& error) const;

  // In the order of the central directory; folders (names ending in "/") are entries too.
  const std::vector<ZipEntry>& entries() const { return entries_; }

 private:
  bool ReadWholeFile(const platform::Path& path, std::string& error);
  bool ReadCentralDirectory(std::string& error);

  std::vector<uint8_t> bytes_;
  std::vector<ZipEntry> entries_;
};

}  // namespace launcher
