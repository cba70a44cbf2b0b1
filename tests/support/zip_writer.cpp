/*
 * Builds a whole zip archive in memory, in one pass over the entries. Each entry's local header
 * and data go straight to the output, while its central directory record gathers in a second
 * buffer that follows the last entry. The end record then tells where that directory lies. Values
 * set by the entry are written unchecked.
 */
#include "tests/support/zip_writer.h"

#include <zlib.h>

#include <string_view>

#include "common/byte_order.h"
#include "standin/authoring/compression/deflate.h"

namespace test {
namespace {

// Low byte first, as zip wants; bits above the sixteenth are dropped, so a length of 65536 would
// be written as 0.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

// Low half first, so 0x04034B50 comes out as the bytes 50 4B 03 04, which start with "PK".
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Zip's method 8 holds a bare deflate stream, without zlib's header and checksum.
std::string RawDeflate(std::string_view data) {
  const std::vector<uint8_t> stream =
      authoring::Deflate(common::AsBytes(data), authoring::DeflateWrapping::kRaw);
  return {stream.begin(), stream.end()};
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> MakeZip(const std::vector<ZipFixtureEntry>& entries,
                             const std::string& comment) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (const ZipFixtureEntry& entry : entries) {
    // Any other method number still goes into both headers, over data that was not compressed.
    const std::string stored = entry.method == 8 ? RawDeflate(entry.data) : entry.data;
    // Taken over the data before compression, as zip defines it. A value set by the entry replaces
    // it in both headers alike.
    const uint32_t crc = entry.crc32.value_or(static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size())));
    const uint32_t size = entry.uncompressed_size.value_or(static_cast<uint32_t>(entry.data.size()));
    // Must be read before the local header is written, as the directory record points to that
    // header's first byte.
    const uint32_t offset = static_cast<uint32_t>(out.size());

    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put32(out, 0);  // Time and date.
    Put32(out, crc);
    // The compressed size is the true one and cannot be overridden, unlike the CRC and the
    // uncompressed size.
    Put32(out, static_cast<uint32_t>(stored.size()));
    Put32(out, size);
    Put16(out, static_cast<uint32_t>(entry.name.size()));
    Put16(out, static_cast<uint32_t>(entry.local_extra.size()));
    PutText(out, entry.name);
    PutText(out, entry.local_extra);
    PutText(out, stored);

    Put32(directory, 0x02014B50);
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, entry.flags);
    Put16(directory, entry.method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, static_cast<uint32_t>(stored.size()));
    Put32(directory, size);
    Put16(directory, static_cast<uint32_t>(entry.name.size()));
    Put16(directory, static_cast<uint32_t>(entry.central_extra.size()));
    Put16(directory, 0);  // Comment.
    Put16(directory, 0);  // Disk.
    Put16(directory, 0);  // Internal attributes.
    Put32(directory, 0);  // External attributes.
    Put32(directory, offset);
    PutText(directory, entry.name);
    PutText(directory, entry.central_extra);
  }
  // Read before the directory is appended, when the output's size is still where the directory
  // will start.
  const uint32_t directory_offset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directory_offset);
  // The comment's length closes the fixed part of the end record, and its text must be the
  // archive's last bytes.
  Put16(out, static_cast<uint32_t>(comment.size()));
  PutText(out, comment);
  return out;
}

}  // namespace test
