#pragma once

// Where things lie in an STFS package. Values are big-endian unless their name says otherwise.

#include <cstddef>
#include <cstdint>

namespace common::stfs {

inline constexpr uint32_t kDownloadableContent = 2;  // A content type.

inline constexpr uint32_t kBlockSize = 4096;
inline constexpr uint32_t kNoBlock = 0xFFFFFF;
inline constexpr uint32_t kMaxFileTableBlocks = 1024;
inline constexpr uint16_t kRootFolder = 0xFFFF;

namespace header_field {
inline constexpr size_t kHeaderSize = 0x340;
inline constexpr size_t kContentType = 0x344;
inline constexpr size_t kContentSize = 0x34C;
inline constexpr size_t kTitleId = 0x360;
inline constexpr size_t kVolumeFlags = 0x37B;
inline constexpr uint8_t kSingleHashTables = 0x01;
inline constexpr size_t kFileTableBlocksLittle = 0x37C;
inline constexpr size_t kFirstFileTableBlockLittle24 = 0x37E;
inline constexpr size_t kDescriptorKind = 0x3A9;  // 0: a volume with a file table.
inline constexpr size_t kDisplayNames = 0x411;
inline constexpr size_t kDisplayNameCount = 18;
inline constexpr size_t kNameSize = 0x80;
inline constexpr size_t kTitleName = 0x1691;
inline constexpr size_t kEndOfNames = kTitleName + kNameSize;
inline constexpr size_t kContentThumbnailSize = 0x1712;
inline constexpr size_t kTitleThumbnailSize = 0x1716;
inline constexpr size_t kContentThumbnail = 0x171A;
inline constexpr size_t kTitleThumbnail = 0x571A;
inline constexpr size_t kThumbnailCapacity = 0x4000;
inline constexpr size_t kEnd = kTitleThumbnail + kThumbnailCapacity;
}  // namespace header_field

// An entry of the file table. It begins with its name.
namespace entry_field {
inline constexpr size_t kNameCapacity = 0x28;
inline constexpr size_t kFlags = 0x28;
inline constexpr uint8_t kNameLengthMask = 0x3F;
inline constexpr uint8_t kConsecutive = 0x40;
inline constexpr uint8_t kFolder = 0x80;
inline constexpr size_t kBlockCountLittle24 = 0x29;
inline constexpr size_t kFirstBlockLittle24 = 0x2F;
inline constexpr size_t kParent = 0x32;
inline constexpr size_t kFileSize = 0x34;
inline constexpr size_t kEnd = 0x40;
}  // namespace entry_field

// Data blocks are numbered without the three levels of hash tables that lie between them. Each
// table covers 170 blocks or tables of the level below, and is stored once or twice.
struct BlockLayout {
  static constexpr uint64_t kLevel0Span = 170;
  static constexpr uint64_t kLevel1Span = kLevel0Span * kLevel0Span;
  static constexpr uint64_t kLevel2Span = kLevel1Span * kLevel0Span;
  static constexpr uint64_t kHashEntrySize = 24;
  static constexpr uint64_t kHashSize = 20;

  uint64_t data_start = 0;
  uint64_t table_copies = 1;

  static constexpr BlockLayout For(uint32_t header_size, bool single_hash_tables) {
    return {(uint64_t{header_size} + kBlockSize - 1) / kBlockSize * kBlockSize,
            single_hash_tables ? 1u : 2u};
  }

  constexpr uint64_t BlockOffset(uint64_t block) const {
    uint64_t tables = block / kLevel0Span + 1;
    if (block >= kLevel0Span) tables += block / kLevel1Span + 1;
    if (block >= kLevel1Span) tables += block / kLevel2Span + 1;
    return data_start + (block + tables * table_copies) * kBlockSize;
  }

  // Of the word in the block's hash entry that holds a status byte and the next block's number.
  constexpr uint64_t LinkOffset(uint64_t block) const {
    const uint64_t first_covered = block - block % kLevel0Span;
    const uint64_t table = BlockOffset(first_covered) - table_copies * kBlockSize;
    return table + block % kLevel0Span * kHashEntrySize + kHashSize;
  }
};

}  // namespace common::stfs
