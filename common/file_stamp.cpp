/*
 * Formats file and driver facts as texts that can be compared for equality.
 */
#include "common/file_stamp.h"

#include <fmt/format.h>

#include "platform/files.h"

namespace common {

std::string FileStamp(const platform::Path& path) {
  const auto info = platform::Stat(path);
  if (!info) return {};
  return fmt::format("{} {}", info->size, static_cast<int64_t>(info->modified));
}

std::string DriverIdentity(uint32_t vendor_id, uint32_t device_id, uint32_t driver_version,
                           const std::array<uint8_t, 16>& pipeline_cache_uuid) {
  // The 02x applies to each of the 16 bytes, so a byte of 0x0A gives "0a" and the UUID keeps 32
  // digits.
  return fmt::format("{:04x} {:04x} {:08x} {:02x}", vendor_id, device_id, driver_version,
                     fmt::join(pipeline_cache_uuid, ""));
}

}  // namespace common
