/*
 * Finds the volume in a disc image and turns its directory trees into one flat listing of paths
 * and byte ranges, from which single files can then be read. List tries each known partition
 * offset until a descriptor matches, then hands the root extent to TreeWalk. TreeWalk and its
 * AddEntry call each other to go down into subdirectories, both filling the same listing. Numbers
 * from the image are checked against the image's size or a fixed limit before they are used to
 * read or allocate. One damaged entry ends the walk, so a listing is either complete or refused.
 */
#include "launcher/disc/xdvdfs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "common/byte_reader.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "common/utf8.h"
#include "platform/files.h"

namespace launcher {
namespace {

using common::ByteReader;
using platform::File;

constexpr uint64_t kSectorBytes = 2048;
// Where the volume starts: a bare partition, then the three layouts of pressed discs.
constexpr std::array<uint64_t, 4> kPartitionOffsets = {0, 0x0FD90000, 0x02080000, 0x18300000};

namespace descriptor {
constexpr uint64_t kSector = 32;
constexpr std::string_view kMagic = "MICROSOFT*XBOX*MEDIA";  // At both of its ends.
constexpr size_t kRootSector = 20;
constexpr size_t kRootSize = 24;
}  // namespace descriptor

// A directory is a binary tree of these entries, with its root at offset 0.
namespace entry {
constexpr size_t kLeftChild = 0;
constexpr size_t kRightChild = 2;
constexpr size_t kFirstSector = 4;
constexpr size_t kSize = 8;
constexpr size_t kAttributes = 12;
constexpr size_t kNameLength = 13;
constexpr size_t kName = 14;

// Child links count in these units: a link of 5 means the entry at byte 20 of its directory.
constexpr size_t kChildUnit = 4;  // Bytes.
constexpr uint16_t kFiller = 0xFFFF;
constexpr uint8_t kDirectoryAttribute = 0x10;
}  // namespace entry

// Bounds the recursion, since a damaged subdirectory may point back at one of its parents. The
// root has depth 0.
constexpr int kMaxDepth = 32;
// Counts files and directories together, over the whole volume.
constexpr size_t kMaxEntries = 100'001;
constexpr uint64_t kMaxDirectoryBytes = 64 << 20;
constexpr uint64_t kMaxBytesInMemory = 256 << 20;
// The farthest child with the longest name. Reading no more than this keeps a small image whose
// directories all claim the greatest size from taking minutes.
constexpr uint64_t kReachableDirectoryBytes =
    UINT16_MAX * entry::kChildUnit + entry::kName + UINT8_MAX;

// A short read, as at the end of the image, counts as a failure, so callers never see a
// half-filled buffer.
bool ReadExactly(const File& image, uint64_t offset, std::span<uint8_t> buffer) {
  const auto count = image.ReadAt(offset, buffer);
  return count && *count == buffer.size();
}

// A Latin-1 byte has the value of its Unicode code point, so 0xE9 becomes the two bytes C3 A9.
std::string Latin1ToUtf8(std::span<const uint8_t> name) {
  std::string text;
  for (const uint8_t character : name) common::AppendUtf8(text, character);
  return text;
}

struct Extent {
  uint32_t first_sector = 0;
  uint32_t size = 0;
};

std::optional<Extent> FindRootDirectory(const File& image, uint64_t partition_offset) {
  std::array<uint8_t, kSectorBytes> sector;
  if (!ReadExactly(image, partition_offset + descriptor::kSector * kSectorBytes, sector)) {
    return std::nullopt;
  }
  const ByteReader reader(sector);
  // Both copies of the magic must match, which makes a chance match at a wrong partition offset
  // unlikely.
  if (!reader.HasText(0, descriptor::kMagic) ||
      !reader.HasText(kSectorBytes - descriptor::kMagic.size(), descriptor::kMagic)) {
    return std::nullopt;
  }
  // These reads cannot fail: both fields lie well inside the full sector just read.
  return Extent{*reader.LittleU32(descriptor::kRootSector),
                *reader.LittleU32(descriptor::kRootSize)};
}

// Fills a listing whose partition offset is set. Its functions return false at any damage.
class TreeWalk {
 public:
  // An image whose size cannot be read counts as empty, so its directories fail the Fits check and
  // the volume is reported as damaged.
  TreeWalk(const File& image, XdvdfsListing& listing)
      : image_(image), image_size_(image.Size().value_or(0)), listing_(listing) {}

  // Walks one directory with a stack of offsets and recurses only for subdirectories, so a
  // lopsided tree cannot exhaust the call stack. An entry is added before its children are
  // visited, and the right child is visited before the left, so the order is not alphabetical.
  bool WalkDirectory(Extent extent, const std::string& prefix, int depth) {
    if (extent.size == 0) return true;
    if (depth > kMaxDepth || extent.size > kMaxDirectoryBytes || !Fits(extent)) return false;
    // The limit is 65535 * 4 + 14 + 255 = 262409 bytes; no link and name can reach beyond it.
    std::vector<uint8_t> bytes(std::min<uint64_t>(extent.size, kReachableDirectoryBytes));
    if (!ReadExactly(image_, OffsetOf(extent), bytes)) return false;

    const ByteReader directory(bytes);
    std::vector<size_t> pending = {0};
    std::unordered_set<size_t> visited;
    while (!pending.empty()) {
      const size_t offset = pending.back();
      pending.pop_back();
      // An offset reached a second time is skipped, so links that form a loop still come to an
      // end.
      if (!visited.insert(offset).second) continue;
      // Once these 14 bytes are known to be there, the fixed fields below can be read without
      // further checks. The name comes after them and is checked in AddEntry.
      if (!directory.Bytes(offset, entry::kName)) return false;

      const ByteReader fields{std::span(bytes).subspan(offset)};
      const uint16_t left = *fields.LittleU16(entry::kLeftChild);
      const uint16_t right = *fields.LittleU16(entry::kRightChild);
      // Two filler links mark padding instead of an entry, as in a directory with nothing in it.
      // It has no name to add.
      if (left == entry::kFiller && right == entry::kFiller) continue;
      // Offset 0 is the root, which is no entry's child, so 0 stands for no child.
      if (left != 0) pending.push_back(left * entry::kChildUnit);
      if (right != 0) pending.push_back(right * entry::kChildUnit);
      if (!AddEntry(fields, prefix, depth)) return false;
    }
    return true;
  }

 private:
  bool AddEntry(const ByteReader& fields, const std::string& prefix, int depth) {
    const auto raw_name = fields.Bytes(entry::kName, *fields.U8(entry::kNameLength));
    if (!raw_name) return false;
    const std::string name = Latin1ToUtf8(*raw_name);
    // One bad name fails the whole listing. Skipping it would extract a game with a file missing.
    if (!common::IsValidFileName(name)) return false;
    if (listing_.directories.size() + listing_.files.size() >= kMaxEntries) return false;

    const std::string path = prefix + name;
    const Extent extent{*fields.LittleU32(entry::kFirstSector), *fields.LittleU32(entry::kSize)};
    if (*fields.U8(entry::kAttributes) & entry::kDirectoryAttribute) {
      listing_.directories.push_back(path);
      // The directory was listed just above, before its contents, so extraction can make the
      // folders in listed order.
      return WalkDirectory(extent, path + "/", depth + 1);
    }
    if (!Fits(extent)) return false;
    listing_.files.push_back({path, OffsetOf(extent), extent.size});
    listing_.total_bytes += extent.size;
    return true;
  }

  uint64_t OffsetOf(Extent extent) const {
    // kSectorBytes is 64 bits wide, so the product is too. In 32 bits, sectors from 2097152 on (4
    // GiB) would wrap round.
    return listing_.partition_offset + extent.first_sector * kSectorBytes;
  }
  bool Fits(Extent extent) const { return OffsetOf(extent) + extent.size <= image_size_; }

  const File& image_;
  const uint64_t image_size_;
  XdvdfsListing& listing_;
};

}  // namespace

XdvdfsImage::ListResult XdvdfsImage::List(const platform::Path& image, XdvdfsListing& listing) {
  listing = {};
  const auto file = File::Open(image);
  if (!file) return ListResult::kCannotOpen;
  // The first offset with a descriptor decides the result; damage found there does not lead to a
  // try at the next.
  for (const uint64_t partition_offset : kPartitionOffsets) {
    const auto root = FindRootDirectory(*file, partition_offset);
    if (!root) continue;
    listing.partition_offset = partition_offset;
    const bool intact = TreeWalk(*file, listing).WalkDirectory(*root, "", 0);
    return intact && !listing.files.empty() ? ListResult::kListed : ListResult::kDamaged;
  }
  return ListResult::kNoVolume;
}

bool XdvdfsImage::ReadFile(const platform::Path& image, const XdvdfsFile& file,
                           std::vector<uint8_t>& bytes) {
  if (file.size > kMaxBytesInMemory) return false;
  const auto opened = File::Open(image);
  // The image is checked before the buffer is sized: the listing may not be this image's.
  if (!opened || file.offset + file.size > opened->Size().value_or(0)) return false;
  std::vector<uint8_t> read(file.size);
  if (!ReadExactly(*opened, file.offset, read)) return false;
  // Handed over only after a full read, so a failure leaves the caller's buffer alone.
  bytes = std::move(read);
  return true;
}

bool IsGameExecutable(const XdvdfsFile& file) {
  return common::EqualsIgnoringCase(file.path, "default.xex");
}

}  // namespace launcher
