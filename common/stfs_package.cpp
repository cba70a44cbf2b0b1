/*
 * Turns the raw header, file table and block chains of an STFS package into Header, Entry and
 * pieces of bytes. TryOpen checks the magic and parses the header once; the Package then keeps the
 * open file and that Header, whose layout turns block numbers into file offsets. ReadFileTable
 * gives the entries that ReadFile takes, and both follow chains through NextBlock. No position is
 * kept between reads, so they may come in any order.
 */
#include "common/stfs_package.h"

#include <algorithm>
#include <array>

#include "common/byte_order.h"
#include "common/utf8.h"

namespace common::stfs {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr std::string_view kMagics[] = {"LIVE", "PIRS", "CON "};
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
constexpr uint32_t k24Bits = 0xFFFFFF;

// False also when the file ends first; a read that fails sets `read_failed`.
bool ReadExactly(const platform::File& file, uint64_t offset, std::span<uint8_t> buffer,
                 bool& read_failed) {
  // A short read gives false without setting `read_failed`, so a caller can tell a package that
  // ends early from a file error.
  const auto count = file.ReadAt(offset, buffer);
  if (!count) read_failed = true;
  return count && *count == buffer.size();
}

bool ReadExactly(const platform::File& file, uint64_t offset, std::span<uint8_t> buffer) {
  bool read_failed = false;
  return ReadExactly(file, offset, buffer, read_failed);
}

// Needs at least kEndOfNames bytes, since the title name is the field that reaches furthest.
Header ParseHeader(Bytes bytes) {
  using namespace header_field;
  Header header;
  header.content_type = LoadBig<uint32_t>(&bytes[kContentType]);
  header.content_size = LoadBig<uint64_t>(&bytes[kContentSize]);
  header.title_id = LoadBig<uint32_t>(&bytes[kTitleId]);
  for (size_t slot = 0; slot < kDisplayNameCount && header.display_name.empty(); ++slot) {
    header.display_name =
        Utf8FromUtf16BE(bytes.subspan(kDisplayNames + slot * kNameSize, kNameSize));
  }
  header.title_name = Utf8FromUtf16BE(bytes.subspan(kTitleName, kNameSize));
  header.has_file_table = LoadBig<uint32_t>(&bytes[kDescriptorKind]) == 0;
  header.file_table_blocks = LoadLittle<uint16_t>(&bytes[kFileTableBlocksLittle]);
  // Four bytes are loaded and the mask drops the last, which in little-endian order is the
  // highest.
  header.first_file_table_block =
      LoadLittle<uint32_t>(&bytes[kFirstFileTableBlockLittle24]) & k24Bits;
  // A header size of 0x971A is rounded up to a data start of 0xA000; with single hash tables,
  // block 0 then lies at 0xB000, after one table.
  header.layout = BlockLayout::For(LoadBig<uint32_t>(&bytes[kHeaderSize]),
                                   bytes[kVolumeFlags] & kSingleHashTables);
  return header;
}

Entry ParseEntry(Bytes bytes) {
  using namespace entry_field;
  Entry entry;
  // The six length bits can say 63, but the name field holds 40 bytes.
  const size_t length = std::min<size_t>(bytes[kFlags] & kNameLengthMask, kNameCapacity);
  for (const uint8_t character : bytes.first(length)) AppendUtf8(entry.name, character);
  entry.is_folder = bytes[kFlags] & kFolder;
  entry.parent = LoadBig<uint16_t>(&bytes[kParent]);
  entry.consecutive = bytes[kFlags] & kConsecutive;
  // The fourth byte loaded is already the first of kParent; the mask removes it.
  entry.first_block = LoadLittle<uint32_t>(&bytes[kFirstBlockLittle24]) & k24Bits;
  entry.size = LoadBig<uint32_t>(&bytes[kFileSize]);
  return entry;
}

}  // namespace

std::optional<Package> Package::Open(const platform::Path& path) {
  return TryOpen(path).value_or(std::nullopt);
}

platform::Result<std::optional<Package>> Package::TryOpen(const platform::Path& path) {
  auto file = platform::File::Open(path);
  if (!file) {
    if (platform::IsMissing(file.error())) return std::optional<Package>();
    return file.error();
  }
  std::array<uint8_t, header_field::kEndOfNames> bytes;
  const auto count = file->ReadAt(0, bytes);
  if (!count) return count.error();
  if (*count != bytes.size()) return std::optional<Package>();
  const auto is_magic = [&](std::string_view magic) { return AsText(bytes).starts_with(magic); };
  if (std::ranges::none_of(kMagics, is_magic)) return std::optional<Package>();

  Header header = ParseHeader(bytes);
  if (header.display_name.empty()) header.display_name = platform::Utf8FromPath(path.filename());
  return std::optional(Package(std::move(*file), std::move(header)));
}

// For block 171 the link lies in the table that precedes block 170, at 1 * 24 + 20 = 44 bytes. Its
// top byte is the status, which the mask drops.
uint32_t Package::NextBlock(uint32_t block, bool& read_failed) const {
  std::array<uint8_t, 4> link;
  if (!ReadExactly(file_, header_.layout.LinkOffset(block), link, read_failed)) return kNoBlock;
  return LoadBig<uint32_t>(link.data()) & k24Bits;
}

FileTable Package::ReadFileTable() const {
  FileTable table;
  if (!header_.has_file_table) return table;
  std::array<uint8_t, kBlockSize> bytes;
  uint32_t block = header_.first_file_table_block;
  for (uint32_t i = 0; i < header_.file_table_blocks;
       ++i, block = NextBlock(block, table.read_failed)) {
    // Also ends a chain that loops, after 1024 blocks, with `complete` still false.
    if (i == kMaxFileTableBlocks || block == kNoBlock) return table;
    if (!ReadExactly(file_, header_.layout.BlockOffset(block), bytes, table.read_failed)) {
      return table;
    }
    // A block holds up to 64 entries; a zero first byte ends the entries of this block, not the
    // table.
    for (size_t at = 0; at < kBlockSize && bytes[at] != 0; at += entry_field::kEnd) {
      table.entries.push_back(ParseEntry(Bytes(bytes).subspan(at, entry_field::kEnd)));
    }
  }
  table.complete = true;
  return table;
}

// An entry of 10000 bytes comes as pieces of 4096, 4096 and 1808; one of size 0 succeeds without a
// call to `consume`. When this returns false, `consume` may already have had some pieces, so what
// it stored can be partial.
bool Package::ReadFile(const Entry& entry, const std::function<bool(Bytes)>& consume) const {
  // A chain that loops could otherwise make a small package yield gigabytes.
  if (entry.size > file_.Size().value_or(0)) return false;
  std::array<uint8_t, kBlockSize> bytes;
  uint32_t block = entry.first_block;
  bool read_failed = false;  // Told by the false it gives.
  for (uint32_t left = entry.size; left > 0;) {
    const auto piece = std::span(bytes).first(std::min(left, kBlockSize));
    if (block == kNoBlock || !ReadExactly(file_, header_.layout.BlockOffset(block), piece) ||
        !consume(piece)) {
      return false;
    }
    left -= piece.size();
    block = entry.consecutive ? block + 1 : NextBlock(block, read_failed);
  }
  return true;
}

std::vector<uint8_t> Package::ReadThumbnail() const {
  using namespace header_field;
  std::vector<uint8_t> bytes(kEnd);
  if (!ReadExactly(file_, 0, bytes)) return {};
  for (const auto& [size_field, start] : {std::pair(kTitleThumbnailSize, kTitleThumbnail),
                                          std::pair(kContentThumbnailSize, kContentThumbnail)}) {
    const uint32_t size = LoadBig<uint32_t>(&bytes[size_field]);
    // Keeps the image inside its field, and so inside `bytes`. A title thumbnail that fails here
    // leads on to the content's.
    if (size <= kPngSignature.size() || size > kThumbnailCapacity) continue;
    const Bytes image = Bytes(bytes).subspan(start, size);
    if (AsText(image).starts_with(kPngSignature)) return {image.begin(), image.end()};
  }
  return {};
}

std::string Utf8FromUtf16BE(Bytes field) {
  std::u16string text;
  for (; field.size() >= 2 && LoadBig<char16_t>(field.data()) != 0; field = field.subspan(2)) {
    text += LoadBig<char16_t>(field.data());
  }
  // For a field of spaces alone, npos + 1 is 0 and everything goes; ParseHeader then tries the
  // next language.
  text.erase(text.find_last_not_of(u' ') + 1);
  return Utf16ToUtf8(text);
}

}  // namespace common::stfs
