#pragma once

// The game's data archives (".pak.xen", optionally with a ".pab.xen" part), read for the highway
// preview. On disk an archive is either a chain of "CHNK" chunks of raw deflate data or one zlib
// stream; decoded, it begins with a table of 32-byte entries that name files by a 32-bit key. All
// numbers are big-endian. Any thread may call these; nothing is logged, and every failure is an
// empty result.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/paths.h"

namespace launcher::highway {

// The decoded archive; empty when the file is missing or cannot be decoded.
std::vector<uint8_t> ReadChunkedPak(const platform::Path& file);

// The decoded ".pak.xen" followed by its ".pab.xen" companion of the same folder, when there is
// one. The table's offsets count from each entry, so they reach into the appended part as they are.
std::vector<uint8_t> ReadPakWithPab(const platform::Path& pak_file);

// The limits that keep one chunk from making the reader allocate without end.
inline constexpr uint32_t kMaxChunkDecodedSize = 0x4000000;
inline constexpr uint32_t kMaxChunkOutputOffset = 0x10000000;
inline constexpr size_t kPakEntrySize = 32;

struct PakEntry {
  uint64_t offset = 0;  // From the start of the decoded archive.
  uint64_t size = 0;
};

// The first entry with this key whose data lies wholly inside the bytes.
std::optional<PakEntry> FindPakEntry(std::span<const uint8_t> archive, uint32_t key);

// Calls `visit` with the key and place of every entry whose data lies wholly inside the bytes, in
// table order, until it returns true.
void ForEachPakEntry(std::span<const uint8_t> archive,
                     const std::function<bool(uint32_t key, const PakEntry& file)>& visit);

}  // namespace launcher::highway
