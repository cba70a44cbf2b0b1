/*
 * Finds and reads files in a package whose data blocks are interleaved with hash tables. Open
 * checks the magic and parses the fixed part of the header, from which BlockLayout gets what it
 * needs to turn a block's number into a file offset. ReadFileTable and ReadFile then go from block
 * to block, the former by the links in the hash tables, the latter by these or by counting up.
 * Numbers from the file are bounded or checked on the way, and a failed read ends the walk.
 */
#include "standin/runtime/system/content_package.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "standin/support/byte_order.h"
#include "standin/support/strings.h"

namespace qor::system::xam::stfs {
namespace {

using Bytes = std::span<const uint8_t>;
using support::LoadBig;
using support::LoadLittle;

constexpr std::string_view kMagics[] = {"LIVE", "PIRS", "CON "};
constexpr uint32_t kBlockSize = 4096;
constexpr uint32_t kNoBlock = 0xFFFFFF;
constexpr uint32_t kMaxFileTableBlocks = 1024;
constexpr uint32_t k24Bits = 0xFFFFFF;

// A table's 170 entries of 24 bytes take 4080 of its 4096 bytes.
constexpr uint64_t kLevel0Span = 170;
constexpr uint64_t kLevel1Span = kLevel0Span * kLevel0Span;
constexpr uint64_t kLevel2Span = kLevel1Span * kLevel0Span;
constexpr uint64_t kHashEntrySize = 24;
// The link follows the hash in an entry: 20 bytes and 4 make the 24.
constexpr uint64_t kHashSize = 20;

// Where things lie in the header. Values are big-endian unless their name says otherwise.
namespace header_field {
constexpr size_t kHeaderSize = 0x340;
constexpr size_t kContentType = 0x344;
constexpr size_t kVolumeFlags = 0x37B;
constexpr uint8_t kSingleHashTables = 0x01;
constexpr size_t kFileTableBlocksLittle = 0x37C;
// Loaded as four bytes, of which the mask k24Bits drops the last.
constexpr size_t kFirstFileTableBlockLittle24 = 0x37E;
constexpr size_t kDescriptorKind = 0x3A9;  // 0: a volume with a file table.
constexpr size_t kDisplayNames = 0x411;
constexpr size_t kDisplayNameCount = 18;
constexpr size_t kNameSize = 0x80;
// Also the number of bytes that Open reads, so every header field has to end at or before it, and
// a shorter file is no package.
constexpr size_t kEndOfNames = 0x1711;  // After the title's name, the last of them.
}  // namespace header_field

// An entry of the file table. It begins with its name.
namespace entry_field {
constexpr size_t kNameCapacity = 0x28;
constexpr size_t kFlags = 0x28;
constexpr uint8_t kNameLengthMask = 0x3F;
constexpr uint8_t kConsecutive = 0x40;
constexpr uint8_t kFolder = 0x80;
constexpr size_t kFirstBlockLittle24 = 0x2F;
constexpr size_t kParent = 0x32;
constexpr size_t kFileSize = 0x34;
constexpr size_t kEnd = 0x40;
}  // namespace entry_field

// A short read counts as failure, so callers never parse bytes that the file did not supply.
bool ReadExactly(const platform::File& file, uint64_t offset, std::span<uint8_t> buffer) {
  const auto count = file.ReadAt(offset, buffer);
  return count && *count == buffer.size();
}

// Up to the field's first zero unit, without trailing spaces.
std::u16string Utf16BE(Bytes field) {
  std::u16string text;
  for (; field.size() >= 2 && LoadBig<char16_t>(field.data()) != 0; field = field.subspan(2)) {
    text += LoadBig<char16_t>(field.data());
  }
  // For an empty text or one of spaces alone the search gives npos, and npos + 1 is 0, so
  // everything is erased. ParseHeader then tries the next language.
  text.erase(text.find_last_not_of(u' ') + 1);
  return text;
}

Header ParseHeader(Bytes bytes) {
  using namespace header_field;
  Header header;
  header.content_type = LoadBig<uint32_t>(&bytes[kContentType]);
  for (size_t slot = 0; slot < kDisplayNameCount && header.display_name.empty(); ++slot) {
    header.display_name = Utf16BE(bytes.subspan(kDisplayNames + slot * kNameSize, kNameSize));
  }
  header.has_file_table = LoadBig<uint32_t>(&bytes[kDescriptorKind]) == 0;
  header.file_table_blocks = LoadLittle<uint16_t>(&bytes[kFileTableBlocksLittle]);
  header.first_file_table_block =
      LoadLittle<uint32_t>(&bytes[kFirstFileTableBlockLittle24]) & k24Bits;
  const uint64_t header_size = LoadBig<uint32_t>(&bytes[kHeaderSize]);
  // Rounds up to a whole block: a header of 0x971A bytes puts the data at 0xA000. header_size is
  // 64 bits wide so that the addition cannot wrap.
  header.layout = {.data_start = (header_size + kBlockSize - 1) / kBlockSize * kBlockSize,
                   .table_copies = bytes[kVolumeFlags] & kSingleHashTables ? 1u : 2u};
  return header;
}

Entry ParseEntry(Bytes bytes) {
  using namespace entry_field;
  Entry entry;
  // The mask lets lengths up to 63 through, but the name field has 40 bytes; beyond it lie the
  // flags and other fields.
  const size_t length = std::min<size_t>(bytes[kFlags] & kNameLengthMask, kNameCapacity);
  for (const uint8_t character : bytes.first(length)) support::AppendUtf8(entry.name, character);
  entry.is_folder = bytes[kFlags] & kFolder;
  entry.parent = LoadBig<uint16_t>(&bytes[kParent]);
  entry.consecutive = bytes[kFlags] & kConsecutive;
  entry.first_block = LoadLittle<uint32_t>(&bytes[kFirstBlockLittle24]) & k24Bits;
  entry.size = LoadBig<uint32_t>(&bytes[kFileSize]);
  return entry;
}

}  // namespace

// Counts the tables that lie before the block, at each level that has begun by then. Block 0 has
// one before it. Block 170 has three: two of level 0 and the first of level 1, which is stored
// after block 169. With single tables it is therefore 173 blocks past data_start, with double ones
// 176.
uint64_t BlockLayout::BlockOffset(uint64_t block) const {
  uint64_t tables = block / kLevel0Span + 1;
  if (block >= kLevel0Span) tables += block / kLevel1Span + 1;
  if (block >= kLevel1Span) tables += block / kLevel2Span + 1;
  return data_start + (block + tables * table_copies) * kBlockSize;
}

// A level 0 table lies directly before the first block that it covers, so its place follows from
// that block's. For block 171 and single tables, block 170 is at 173, the table at 172, and the
// link 24 + 20 = 44 bytes into it.
uint64_t BlockLayout::LinkOffset(uint64_t block) const {
  const uint64_t first_covered = block - block % kLevel0Span;
  const uint64_t table = BlockOffset(first_covered) - table_copies * kBlockSize;
  return table + block % kLevel0Span * kHashEntrySize + kHashSize;
}

std::optional<Package> Package::Open(const platform::Path& path) {
  auto file = platform::File::Open(path);
  std::array<uint8_t, header_field::kEndOfNames> bytes;
  if (!file || !ReadExactly(*file, 0, bytes)) return std::nullopt;
  const std::string_view start(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto is_magic = [&](std::string_view magic) { return start.starts_with(magic); };
  if (std::ranges::none_of(kMagics, is_magic)) return std::nullopt;

  Header header = ParseHeader(bytes);
  // Not path::u16string(), which throws on a POSIX name that is not UTF-8.
  if (header.display_name.empty()) {
    header.display_name = support::Utf8ToUtf16(platform::Utf8FromPath(path.filename()));
  }
  return Package(std::move(*file), std::move(header));
}

uint32_t Package::NextBlock(uint32_t block) const {
  std::array<uint8_t, 4> link;
  if (!ReadExactly(file_, header_.layout.LinkOffset(block), link)) return kNoBlock;
  // Removes the status byte, which is the word's highest. A link of 0xFFFFFF ends the chain, as
  // kNoBlock.
  return LoadBig<uint32_t>(link.data()) & k24Bits;
}

FileTable Package::ReadFileTable() const {
  FileTable table;
  if (!header_.has_file_table) return table;
  std::array<uint8_t, kBlockSize> bytes;
  uint32_t block = header_.first_file_table_block;
  // The step also follows the last block's link, but the loop ends before that result is looked
  // at, so a bad link there does no harm.
  for (uint32_t i = 0; i < header_.file_table_blocks; ++i, block = NextBlock(block)) {
    // Leaves `complete` false. The cap also ends a chain that loops; 1024 blocks of 64 entries are
    // at most 65536 entries.
    if (i == kMaxFileTableBlocks || block == kNoBlock) return table;
    if (!ReadExactly(file_, header_.layout.BlockOffset(block), bytes)) return table;
    // A name that starts with a zero byte ends this block's entries, and reading goes on with the
    // next block. Entries are numbered across blocks, which Entry::parent relies on.
    for (size_t at = 0; at < kBlockSize && bytes[at] != 0; at += entry_field::kEnd) {
      table.entries.push_back(ParseEntry(Bytes(bytes).subspan(at, entry_field::kEnd)));
    }
  }
  table.complete = true;
  return table;
}

bool Package::ReadFile(const Entry& entry, const std::function<bool(Bytes)>& consume) const {
  // A chain that loops could otherwise make a small package yield gigabytes.
  if (entry.size > file_.Size().value_or(0)) return false;
  std::array<uint8_t, kBlockSize> bytes;
  uint32_t block = entry.first_block;
  for (uint32_t left = entry.size; left > 0;) {
    // The last piece is cut to what is left: a file of 5000 bytes comes as 4096 and 904. An empty
    // file succeeds without a call to `consume` or a look at its first block.
    const auto piece = std::span(bytes).first(std::min(left, kBlockSize));
    if (block == kNoBlock || !ReadExactly(file_, header_.layout.BlockOffset(block), piece) ||
        !consume(piece)) {
      return false;
    }
    left -= piece.size();
    block = entry.consecutive ? block + 1 : NextBlock(block);
  }
  return true;
}

}  // namespace qor::system::xam::stfs
