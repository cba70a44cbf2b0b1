#pragma once

// The texts by which prepared pipelines name what they were prepared for: a file's size and time,
// and a GPU with its driver. The game writes them into its preparation stamp and the launcher
// compares them with what it finds, so both make them here.

#include <array>
#include <cstdint>
#include <string>

#include "platform/paths.h"

namespace common {

// "<size> <time>": bytes, and the last write in 100 ns units since 1601. Empty when either cannot
// be read.
std::string FileStamp(const platform::Path& path);

// "<vendor> <device> <driver version> <pipeline cache UUID>" in lower-case hexadecimal, at least
// 4, 4 and 8 digits and 32 for the UUID.
std::string DriverIdentity(uint32_t vendor_id, uint32_t device_id, uint32_t driver_version,
                           const std::array<uint8_t, 16>& pipeline_cache_uuid);

}  // namespace common
