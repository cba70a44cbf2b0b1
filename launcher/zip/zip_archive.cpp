#include "launcher/zip/zip_archive.h"

#include <zlib.h>

#include <algorithm>

#include "common/byte_reader.h"
#include "common/crc32.h"
#include "platform/files.h"

namespace launcher {
namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;

constexpr uint64_t kEndSize = 22;
constexpr uint64_t kCentralSize = 46;
constexpr uint64_t kLocalSize = 30;
constexpr uint64_t kLongestComment = 65'535;

// End of central directory record.
constexpr uint64_t kEndEntryCount = 10;
constexpr uint64_t kEndDirectorySize = 12;
constexpr uint64_t kEndDirectoryOffset = 16;

// Central directory file header.
constexpr uint64_t kCentralFlags = 8;
constexpr uint64_t kCentralMethod = 10;
constexpr uint64_t kCentralCrc = 16;
constexpr uint64_t kCentralCompressedSize = 20;
constexpr uint64_t kCentralUncompressedSize = 24;
constexpr uint64_t kCentralNameLength = 28;
constexpr uint64_t kCentralExtraLength = 30;
constexpr uint64_t kCentralCommentLength = 32;
constexpr uint64_t kCentralLocalOffset = 42;

// Local file header.
constexpr uint64_t kLocalNameLength = 26;
constexpr uint64_t kLocalExtraLength = 28;

constexpr uint16_t kEncryptedFlag = 0x0001;
constexpr uint16_t kZip64EntryCount = 0xFFFF;
constexpr uint32_t kZip64Field = 0xFFFFFFFF;
constexpr uint64_t kLargestArchive = uint64_t{1} << 32;
constexpr uint64_t kLargestEntry = uint64_t{1} << 31;
// Deflate cannot expand beyond about 1032 to 1; more is a lie or a bomb.
constexpr uint64_t kMostDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 1024;

std::string Damaged(const ZipEntry& entry) { return "damaged zip archive: " + entry.name; }

// Inflates a raw deflate stream into exactly `out.size()` bytes.
bool Inflate(std::span<const uint8_t> in, std::span<uint8_t> out) {
  uint8_t scratch = 0;
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.empty() ? &scratch : out.data();
  stream.avail_out = out.empty() ? 1 : static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const uint64_t written = stream.total_out;
  inflateEnd(&stream);
  return result == Z_STREAM_END && written == out.size();
}

// The end of central directory record. It is followed by a comment of up to 64 KiB; the one
// nearest to the end wins.
std::optional<uint64_t> FindEndRecord(const common::ByteReader& archive) {
  if (archive.size() < kEndSize) return std::nullopt;
  const uint64_t last = archive.size() - kEndSize;
  const uint64_t first = last > kLongestComment ? last - kLongestComment : 0;
  for (uint64_t at = last + 1; at-- > first;) {
    if (archive.LittleU32(at) == kEndSignature) return at;
  }
  return std::nullopt;
}

// Reads the central directory's header at `at`, which must lie before `end`. Returns where the
// next one begins.
std::optional<uint64_t> ReadCentralHeader(const common::ByteReader& archive, uint64_t at,
                                          uint64_t end, ZipEntry& entry, std::string& error) {
  if (at + kCentralSize > end || archive.LittleU32(at) != kCentralSignature) {
    error = "damaged zip archive";
    return std::nullopt;
  }
  const uint16_t name_length = *archive.LittleU16(at + kCentralNameLength);
  if (at + kCentralSize + name_length > end) {
    error = "damaged zip archive";
    return std::nullopt;
  }
  const auto name = *archive.Bytes(at + kCentralSize, name_length);
  entry.name.assign(name.begin(), name.end());
  std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
  entry.method = *archive.LittleU16(at + kCentralMethod);
  entry.crc32 = *archive.LittleU32(at + kCentralCrc);
  const uint32_t compressed = *archive.LittleU32(at + kCentralCompressedSize);
  const uint32_t uncompressed = *archive.LittleU32(at + kCentralUncompressedSize);
  const uint32_t local = *archive.LittleU32(at + kCentralLocalOffset);
  if ((*archive.LittleU16(at + kCentralFlags) & kEncryptedFlag) || compressed == kZip64Field ||
      uncompressed == kZip64Field || local == kZip64Field) {
    error = "unsupported zip entry (encrypted or ZIP64): " + entry.name;
    return std::nullopt;
  }
  entry.compressed_size = compressed;
  entry.uncompressed_size = uncompressed;
  entry.local_header_offset = local;
  return at + kCentralSize + name_length + *archive.LittleU16(at + kCentralExtraLength) +
         *archive.LittleU16(at + kCentralCommentLength);
}

}  // namespace

bool ZipArchive::Open(const platform::Path& path, std::string& error) {
  entries_.clear();
  bytes_.clear();
  return ReadWholeFile(path, error) && ReadCentralDirectory(error);
}

bool ZipArchive::ReadWholeFile(const platform::Path& path, std::string& error) {
  auto file = platform::File::Open(path);
  if (!file) {
    error = "cannot open the archive";
    return false;
  }
  const auto size = file->Size();
  if (!size) {
    error = "cannot open the archive";
    return false;
  }
  if (*size >= kLargestArchive) {
    error = "unsupported zip archive (over 4 GB, ZIP64)";
    return false;
  }
  bytes_.resize(*size);
  const auto read = file->Read(bytes_);
  if (!read || *read != bytes_.size()) {
    bytes_.clear();
    error = "cannot read the archive";
    return false;
  }
  return true;
}

bool ZipArchive::ReadCentralDirectory(std::string& error) {
  const common::ByteReader archive(bytes_);
  const std::optional<uint64_t> end = FindEndRecord(archive);
  if (!end) {
    error = "not a zip archive";
    return false;
  }
  const uint16_t count = *archive.LittleU16(*end + kEndEntryCount);
  const uint64_t directory_size = *archive.LittleU32(*end + kEndDirectorySize);
  const uint32_t directory = *archive.LittleU32(*end + kEndDirectoryOffset);
  if (count == kZip64EntryCount || directory == kZip64Field ||
      uint64_t{directory} + directory_size > *end) {
    error = "unsupported zip archive (ZIP64)";
    return false;
  }

  entries_.reserve(count);
  uint64_t at = directory;
  for (uint32_t i = 0; i < count; ++i) {
    ZipEntry entry;
    const std::optional<uint64_t> next = ReadCentralHeader(archive, at, *end, entry, error);
    if (!next) return false;
    entries_.push_back(std::move(entry));
    at = *next;
  }
  return true;
}

bool ZipArchive::Extract(const ZipEntry& entry, std::vector<uint8_t>& out,
                         std::string& error) const {
  const common::ByteReader archive(bytes_);
  const uint64_t header = entry.local_header_offset;
  const auto name_length = archive.LittleU16(header + kLocalNameLength);
  const auto extra_length = archive.LittleU16(header + kLocalExtraLength);
  if (archive.LittleU32(header) != kLocalSignature || !name_length || !extra_length) {
    error = Damaged(entry);
    return false;
  }
  // The local lengths decide where the data starts, even where the central directory differs.
  const uint64_t data_start = header + kLocalSize + *name_length + *extra_length;
  const auto data = archive.Bytes(data_start, entry.compressed_size);
  if (!data || entry.compressed_size >= kLargestEntry || entry.uncompressed_size >= kLargestEntry) {
    error = Damaged(entry);
    return false;
  }
  const bool impossible =
      (entry.method == kStored && entry.compressed_size != entry.uncompressed_size) ||
      (entry.method == kDeflated &&
       entry.uncompressed_size > entry.compressed_size * kMostDeflateRatio + kDeflateSlack);
  if (impossible) {
    error = Damaged(entry);
    return false;
  }
  if (entry.method != kStored && entry.method != kDeflated) {
    error = "unsupported compression in " + entry.name;
    return false;
  }

  out.resize(entry.uncompressed_size);
  if (entry.method == kDeflated) {
    if (!Inflate(*data, out)) {
      error = Damaged(entry);
      return false;
    }
  } else {
    std::copy(data->begin(), data->end(), out.begin());
  }
  if (common::Crc32(out) != entry.crc32) {
    error = "damaged zip archive (CRC): " + entry.name;
    return false;
  }
  return true;
}

}  // namespace launcher
