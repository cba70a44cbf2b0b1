/*
 * Builds a whole package in one growing byte vector. A file's data goes into a chain of blocks
 * first, because its table entry records where that chain starts. The finished table is then
 * stored as a chain of its own, and the header, which points at that chain and holds the content
 * size, is written last. block_count_ numbers the blocks across all chains, and an entry's
 * position in table_ is the index by which children name their parent folder.
 */
#include "standin/authoring/package/package_writer.h"

#include <algorithm>
#include <utility>

#include "common/byte_order.h"
#include "common/strings.h"
#include "common/utf8.h"

namespace authoring {
namespace {

using namespace common::stfs;
using common::StoreBig;

uint32_t BlocksFor(size_t bytes) {
  // Rounds up: a single byte takes a block, and no bytes take none.
  return (bytes + kBlockSize - 1) / kBlockSize;
}

void StoreLittle24(void* target, uint32_t value) {
  // Copies the first three bytes in memory, which are the low 24 bits on a little-endian host.
  std::memcpy(target, &value, 3);
}

class Writer {
 public:
  explicit Writer(const PackageContents& contents)
      : contents_(contents),
        layout_(BlockLayout::For(header_field::kEnd, contents.single_hash_tables)),
        bytes_(layout_.data_start) {}

  std::vector<uint8_t> Write() && {
    for (const auto& [path, data] : contents_.files) AddFile(path, data);
    WriteHeader(AddChain(table_));
    return std::move(bytes_);
  }

 private:
  // Gives the first block.
  uint32_t AddChain(std::string_view data) {
    const uint32_t count = BlocksFor(data.size());
    if (count == 0) return kNoBlock;
    // Reserves the numbers for the whole chain at once. With base 5 and three blocks the chain
    // runs 5, 6, 7 when consecutive and 7, 6, 5 otherwise; the data follows the chain, so its
    // start lies in the block returned.
    const uint32_t base = std::exchange(block_count_, block_count_ + count);
    const auto block = [&](uint32_t i) {
      return base + (contents_.consecutive ? i : count - 1 - i);
    };
    // Must precede the writes below, which index existing bytes. Growing also zero-fills the
    // unused tail of the last block.
    bytes_.resize(layout_.BlockOffset(block_count_ - 1) + kBlockSize);
    for (uint32_t i = 0; i < count; ++i) {
      Put(layout_.BlockOffset(block(i)), data.substr(size_t{i} * kBlockSize, kBlockSize));
      constexpr uint32_t kInUse = 0x80000000;
      StoreBig(&bytes_[layout_.LinkOffset(block(i))],
               kInUse | (i + 1 < count ? block(i + 1) : kNoBlock));
    }
    return block(0);
  }

  // Gives the entry's index.
  uint16_t AddEntry(std::string_view name, uint16_t parent, uint8_t flags, std::string_view data) {
    using namespace entry_field;
    std::string entry(kEnd, '\0');
    // copy returns how many characters it took, so the flags byte also carries the length of the
    // name, cut to kNameCapacity.
    entry[kFlags] = static_cast<char>(flags | name.copy(entry.data(), kNameCapacity));
    StoreLittle24(&entry[kBlockCountLittle24], BlocksFor(data.size()));
    StoreLittle24(&entry[kFirstBlockLittle24], AddChain(data));
    StoreBig(&entry[kParent], parent);
    StoreBig<uint32_t>(&entry[kFileSize], data.size());
    table_ += entry;
    return table_.size() / kEnd - 1;
  }

  void AddFile(std::string_view path, std::string_view data) {
    const std::vector<std::string_view> names = common::Split(path, '/');
    uint16_t parent = kRootFolder;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      // The keys are views into the paths of contents_, which must outlive the map. In a fresh
      // package "maps/one" and "maps/two" give entry 0 for the folder, then entries 1 and 2 with
      // parent 0.
      const auto [folder, is_new] = folders_.try_emplace({parent, names[i]});
      if (is_new) folder->second = AddEntry(names[i], parent, entry_field::kFolder, {});
      parent = folder->second;
    }
    AddEntry(names.back(), parent, contents_.consecutive ? entry_field::kConsecutive : 0, data);
  }

  void WriteHeader(uint32_t first_table_block) {
    using namespace header_field;
    Put(0, contents_.magic);
    StoreBig<uint32_t>(&bytes_[kHeaderSize], kEnd);
    StoreBig(&bytes_[kContentType], contents_.content_type);
    // Counts everything behind the header area, so it is complete only once the last chain has
    // been added.
    StoreBig<uint64_t>(&bytes_[kContentSize], bytes_.size() - layout_.data_start);
    StoreBig(&bytes_[kTitleId], contents_.title_id);
    bytes_[kVolumeFlags] = contents_.single_hash_tables ? kSingleHashTables : 0;
    common::StoreLittle<uint16_t>(&bytes_[kFileTableBlocksLittle], BlocksFor(table_.size()));
    StoreLittle24(&bytes_[kFirstFileTableBlockLittle24], first_table_block);
    PutName(kDisplayNames + contents_.display_name_slot * kNameSize, contents_.display_name);
    PutName(kTitleName, contents_.title_name);
    PutThumbnail(kContentThumbnailSize, kContentThumbnail, contents_.content_thumbnail);
    PutThumbnail(kTitleThumbnailSize, kTitleThumbnail, contents_.title_thumbnail);
  }

  void Put(size_t offset, std::string_view data) { std::ranges::copy(data, &bytes_[offset]); }

  void PutName(size_t offset, std::string_view name) {
    for (const char16_t unit : common::Utf8ToUtf16(name).substr(0, header_field::kNameSize / 2)) {
      StoreBig(&bytes_[offset], unit);
      offset += sizeof unit;
    }
  }

  void PutThumbnail(size_t size_field, size_t offset, std::string_view image) {
    StoreBig<uint32_t>(&bytes_[size_field], image.size());
    Put(offset, image.substr(0, header_field::kThumbnailCapacity));
  }

  const PackageContents& contents_;
  const BlockLayout layout_;
  std::vector<uint8_t> bytes_;
  uint32_t block_count_ = 0;
  std::string table_;
  std::map<std::pair<uint16_t, std::string_view>, uint16_t> folders_;  // By parent and name.
};

}  // namespace

std::vector<uint8_t> WritePackage(const PackageContents& contents) {
  return Writer(contents).Write();
}

}  // namespace authoring
