/*
 * Keeps a tree of folders and files in memory and writes it out as a disc image or as ordinary
 * folders. A node holds a folder, bytes or the path of a source file, which is opened only when
 * the tree is written. For an image, VolumeWriter goes through the tree depth first: writing a
 * node yields its extent, which the parent needs for its directory entry. The root's extent ends
 * up in the volume descriptor, which is therefore written last.
 */
#include "standin/authoring/disc/disc_writer.h"

#include <algorithm>
#include <span>

#include "common/byte_order.h"
#include "common/strings.h"
#include "common/utf8.h"
#include "platform/files.h"

namespace authoring {
namespace {

using common::StoreBig;
using common::StoreLittle;
using platform::File;
using platform::Path;
using platform::Result;
using Bytes = std::vector<uint8_t>;
using Folder = DiscWriter::Folder;
using Node = DiscWriter::Node;

constexpr uint64_t kSectorBytes = 2048;
constexpr uint32_t kDescriptorSector = 32;
constexpr std::string_view kVolumeMagic = "MICROSOFT*XBOX*MEDIA";
constexpr uint8_t kDirectoryAttribute = 0x10;
constexpr uint8_t kArchiveAttribute = 0x20;
constexpr uint8_t kDirectoryPadding = 0xFF;
constexpr size_t kEntryAlignment = 4;  // Also the unit in which children are addressed.

#pragma pack(push, 1)
// The sector counts from the start of the partition, and the size is in bytes. Packing matters for
// the header below: it takes 14 bytes, where natural alignment would pad it to 16.
struct Extent {
  uint32_t first_sector = 0;
  uint32_t size = 0;
};

// As on the disc, where the name follows it.
struct EntryHeader {
  // Child offsets count units of kEntryAlignment from the directory's start. 0 can mean "no child"
  // because the root entry lies there, and it is nobody's child.
  uint16_t left_child = 0;
  uint16_t right_child = 0;
  Extent extent;
  uint8_t attributes = 0;
  uint8_t name_length = 0;
};
#pragma pack(pop)

struct Entry {
  std::string name;  // Latin-1.
  Extent extent;
  uint8_t attributes = 0;
};

// 2049 rounds up to 4096 for a unit of 2048; multiples, 0 among them, stay as they are.
constexpr uint64_t RoundUp(uint64_t value, uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

// Gives one byte per character, so a character above 0xFF is an error. The length limit comes from
// the header's one-byte name_length.
Result<std::string> DiscName(std::string_view utf8) {
  std::string name;
  while (!utf8.empty()) {
    const auto character = common::TakeCodePoint(utf8);
    if (!character || *character > UINT8_MAX) return make_error_code(std::errc::invalid_argument);
    name += static_cast<char>(*character);
  }
  if (name.size() > UINT8_MAX) return make_error_code(std::errc::filename_too_long);
  return name;
}

// Appends sorted entries as a balanced search tree, and returns its root's child offset.
uint16_t AppendTree(std::span<const Entry> entries, Bytes& directory) {
  if (entries.empty()) return 0;
  const size_t middle = entries.size() / 2;
  const Entry& entry = entries[middle];

  // The console reads a directory a sector at a time, so no entry may straddle two.
  const size_t size = RoundUp(sizeof(EntryHeader) + entry.name.size(), kEntryAlignment);
  size_t offset = directory.size();
  // A five-letter name needs 14 + 5 = 19 bytes, rounded to 20. At offset 2040 that would end at
  // 2060, so the entry moves to 2048 and the gap is filled with padding.
  if (offset % kSectorBytes + size > kSectorBytes) offset = RoundUp(offset, kSectorBytes);
  // The entry's space is taken before its children are appended, which puts the root at offset 0.
  // The header can only be filled in afterwards, since it holds the children's offsets, and by
  // index, since the recursion may reallocate the vector.
  directory.resize(offset + size, kDirectoryPadding);

  const EntryHeader header = {
      .left_child = AppendTree(entries.first(middle), directory),
      .right_child = AppendTree(entries.subspan(middle + 1), directory),
      .extent = entry.extent,
      .attributes = entry.attributes,
      .name_length = static_cast<uint8_t>(entry.name.size()),
  };
  StoreLittle(&directory[offset], header);
  std::ranges::copy(entry.name, directory.data() + offset + sizeof header);
  // In an oversized directory this cast can lose bits; the folder's Write checks the size
  // afterwards and returns an error instead of writing it.
  return static_cast<uint16_t>(offset / kEntryAlignment);
}

// Lays each node down at the next free sector, a folder's contents before its directory.
class VolumeWriter {
 public:
  VolumeWriter(File& image, uint64_t partition_offset)
      : image_(image), partition_offset_(partition_offset) {}

  std::error_code WriteVolume(const Node& root) {
    const auto extent = WriteNode(root);
    if (!extent) return extent.error();
    if (const auto error = image_.Resize(OffsetOf(next_sector_))) return error;

    Bytes descriptor(kSectorBytes);
    // The magic stands at both ends of the sector, with the root's extent directly after the
    // first. Copying backward from the end places the second in the last 20 bytes.
    std::ranges::copy(kVolumeMagic, descriptor.begin());
    StoreLittle(&descriptor[kVolumeMagic.size()], *extent);
    std::ranges::copy_backward(kVolumeMagic, descriptor.end());
    if (const auto error = image_.Seek(OffsetOf(kDescriptorSector))) return error;
    return image_.Write(descriptor);
  }

 private:
  Result<Extent> WriteNode(const Node& node) {
    // The type held by the node picks the Write overload, and the one for folders comes back here
    // for each child.
    return std::visit([this](const auto& contents) { return Write(contents); }, node.contents);
  }

  Result<Extent> Write(const Folder& folder) {
    std::vector<Entry> entries;
    for (const auto& [utf8_name, node] : folder) {
      const auto name = DiscName(utf8_name);
      if (!name) return name.error();
      const auto extent = WriteNode(node);
      if (!extent) return extent;
      const bool is_folder = std::holds_alternative<Folder>(node.contents);
      entries.push_back({*name, *extent, is_folder ? kDirectoryAttribute : kArchiveAttribute});
    }
    // The search tree needs its entries in order, and upper case makes that order ignore case:
    // "a.bin" comes before "B.bin", which plain byte order would reverse.
    std::ranges::sort(entries, {}, [](const Entry& entry) { return common::ToUpper(entry.name); });

    Bytes directory;
    AppendTree(entries, directory);
    if (directory.size() > UINT16_MAX * kEntryAlignment) {
      return make_error_code(std::errc::value_too_large);
    }
    // The padding counts towards a directory's recorded size, unlike a file's. An empty folder
    // stays at 0 bytes and takes no sector.
    directory.resize(RoundUp(directory.size(), kSectorBytes), kDirectoryPadding);
    return Write(directory);
  }

  Result<Extent> Write(const Bytes& bytes) {
    const auto extent = BeginExtent(bytes.size());
    if (!extent) return extent;
    if (const auto error = image_.Write(bytes)) return error;
    return extent;
  }

  Result<Extent> Write(const Path& source) {
    auto file = File::Open(source);
    if (!file) return file.error();
    const auto size = file->Size();
    if (!size) return size.error();
    const auto extent = BeginExtent(*size);
    if (!extent) return extent;

    // Sources are copied in pieces of 1 MiB, so a large file is never held in memory whole.
    Bytes piece(1 << 20);
    while (true) {
      const auto count = file->Read(piece);
      if (!count) return count.error();
      if (*count == 0) return extent;
      if (const auto error = image_.Write(std::span(piece).first(*count))) return error;
    }
  }

  // Reserves the sectors, and leaves the image's position at the first.
  Result<Extent> BeginExtent(uint64_t size) {
    if (size > UINT32_MAX) return make_error_code(std::errc::file_too_large);
    const Extent extent = {next_sector_, static_cast<uint32_t>(size)};
    if (const auto error = image_.Seek(OffsetOf(next_sector_))) return error;
    // 5000 bytes take three sectors. The rest of the last one is not written: the next extent's
    // Seek passes over it.
    next_sector_ += static_cast<uint32_t>(RoundUp(size, kSectorBytes) / kSectorBytes);
    return extent;
  }

  uint64_t OffsetOf(uint32_t sector) const { return partition_offset_ + sector * kSectorBytes; }

  File& image_;
  const uint64_t partition_offset_;
  uint32_t next_sector_ = kDescriptorSector + 1;
};

// Creates a folder before its children, which need it to exist. Names are used as given, without
// DiscName's limits.
std::error_code Unpack(const Node& node, const Path& path) {
  if (const auto* bytes = std::get_if<Bytes>(&node.contents)) {
    return platform::WriteWholeFile(path, *bytes);
  }
  if (const auto* source = std::get_if<Path>(&node.contents)) {
    return platform::CopyOneFile(*source, path);
  }
  if (const auto error = platform::CreateFolders(path)) return error;
  for (const auto& [name, child] : std::get<Folder>(node.contents)) {
    if (const auto error = Unpack(child, path / platform::PathFromUtf8(name))) return error;
  }
  return {};
}

}  // namespace

void DiscWriter::AddFile(std::string_view path, Bytes bytes) {
  NodeAt(path).contents = std::move(bytes);
}

void DiscWriter::AddText(std::string_view path, std::string_view text) {
  AddFile(path, Bytes(text.begin(), text.end()));
}

void DiscWriter::AddCopyOf(std::string_view path, const Path& source) {
  NodeAt(path).contents = source;
}

void DiscWriter::AddFolder(std::string_view path) {
  // The lookup itself makes the nodes that are missing along the path.
  NodeAt(path);
}

std::error_code DiscWriter::WriteImage(const Path& image, uint64_t partition_offset) const {
  auto file = File::Open(image, File::Mode::kCreate);
  if (!file) return file.error();
  if (const auto error = VolumeWriter(*file, partition_offset).WriteVolume(root_)) return error;
  // An error on closing is passed on, so the image does not count as written before that.
  return file->Close();
}

std::error_code DiscWriter::WriteFolder(const Path& folder) const {
  return Unpack(root_, folder);
}

Node& DiscWriter::NodeAt(std::string_view path) {
  Node* node = &root_;
  for (const std::string_view name : common::Split(path, '/')) {
    // Throws std::bad_variant_access when an earlier part of the path already holds a file.
    node = &std::get<Folder>(node->contents)[std::string(name)];
  }
  return *node;
}

// Lays out twelve big-endian words, 48 bytes in all. The five leading words and the three of the
// table take 32 bytes, which is why kExecutionInfoOffset is 32; the title ID is the last word, at
// byte 44.
Bytes MinimalExecutable(uint32_t title_id) {
  constexpr uint32_t kExecutionInfoKey = 0x00040006;
  constexpr uint32_t kExecutionInfoOffset = 32;
  // clang-format off
  const uint32_t words[] = {
      0x58455832, 0, 0, 0, 0,                      // "XEX2", and fields that nobody here reads.
      1, kExecutionInfoKey, kExecutionInfoOffset,  // The table of optional headers.
      0, 0, 0, title_id,                           // The execution info.
  };
  // clang-format on
  Bytes bytes(sizeof words);
  for (size_t i = 0; i < std::size(words); ++i) StoreBig(&bytes[i * sizeof(uint32_t)], words[i]);
  return bytes;
}

}  // namespace authoring
