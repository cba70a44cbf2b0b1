#include "launcher/highway/game_archive.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "common/byte_reader.h"
#include "common/strings.h"
#include "platform/files.h"

namespace launcher::highway {
namespace {

constexpr std::string_view kChunkMagic = "CHNK";
constexpr size_t kChunkHeaderSize = 128;
constexpr int kFirstZlibGuess = 16 * 1024;
constexpr size_t kStreamSlack = 4;

struct ChunkHeader {
  uint32_t data_offset;
  uint32_t compressed_size;
  uint32_t next;
  uint32_t decoded_size;
  uint32_t output_offset;
};

ChunkHeader ReadChunkHeader(const common::ByteReader& file, uint64_t at) {
  return {.data_offset = *file.BigU32(at + 4),
          .compressed_size = *file.BigU32(at + 8),
          .next = *file.BigU32(at + 12),
          .decoded_size = *file.BigU32(at + 20),
          .output_offset = *file.BigU32(at + 24)};
}

std::vector<uint8_t> InflateZlibStream(std::span<const uint8_t> file) {
  if (file.size() > INT_MAX) return {};
  int length = 0;
  char* decoded = stbi_zlib_decode_malloc_guesssize_headerflag(
      reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()), kFirstZlibGuess,
      &length, /*parse_header=*/1);
  if (!decoded) return {};
  std::vector<uint8_t> bytes(decoded, decoded + length);
  std::free(decoded);
  return bytes;
}

// Fails on a header out of bounds, a limit exceeded or a stream that does not fit its range; stops,
// keeping what it has, where the chain ends.
std::vector<uint8_t> InflateChunks(std::span<const uint8_t> file) {
  const common::ByteReader reader(file);
  std::vector<uint8_t> output;
  for (uint64_t at = 0;;) {
    if (file.size() - at < kChunkHeaderSize || !reader.HasText(at, kChunkMagic)) break;
    const ChunkHeader chunk = ReadChunkHeader(reader, at);
    const auto compressed = reader.Bytes(at + chunk.data_offset, chunk.compressed_size);
    if (!compressed || compressed->size() > INT_MAX - kStreamSlack) return {};
    if (chunk.decoded_size > kMaxChunkDecodedSize) return {};
    if (chunk.output_offset > kMaxChunkOutputOffset) return {};
    const size_t end = size_t{chunk.output_offset} + chunk.decoded_size;
    if (output.size() < end) output.resize(end);
    // The decoder reads a little ahead and takes a stream that ends right at its last bit for a
    // cut one, so the stream gets the slack that a zlib stream's checksum would give it.
    std::vector<uint8_t> stream(compressed->size() + kStreamSlack);
    std::ranges::copy(*compressed, stream.begin());
    const int written = stbi_zlib_decode_noheader_buffer(
        reinterpret_cast<char*>(output.data() + chunk.output_offset),
        static_cast<int>(chunk.decoded_size), reinterpret_cast<const char*>(stream.data()),
        static_cast<int>(stream.size()));
    if (written < 0) return {};
    if (chunk.next == 0) break;
    at += chunk.next;
    if (at > file.size()) break;
  }
  return output;
}

// The companion's name, or nothing when the name does not end in its first ".pak.xen".
std::optional<platform::Path> CompanionOf(const platform::Path& pak_file) {
  constexpr std::string_view kPak = ".pak.xen";
  constexpr std::string_view kPab = ".pab.xen";
  const std::string name = platform::ToUtf8(pak_file.filename());
  const size_t found = common::ToLower(name).find(kPak);
  if (found == std::string::npos || found != name.size() - kPak.size()) return std::nullopt;
  return pak_file.parent_path() / platform::PathFromUtf8(name.substr(0, found) + std::string(kPab));
}

}  // namespace

std::vector<uint8_t> ReadChunkedPak(const platform::Path& file) {
  const auto bytes = platform::ReadFileBytes(file);
  if (!bytes) return {};
  const common::ByteReader reader(*bytes);
  if (bytes->size() >= kChunkMagic.size() && !reader.HasText(0, kChunkMagic)) {
    return InflateZlibStream(*bytes);
  }
  return InflateChunks(*bytes);
}

std::vector<uint8_t> ReadPakWithPab(const platform::Path& pak_file) {
  std::vector<uint8_t> bytes = ReadChunkedPak(pak_file);
  if (bytes.empty()) return bytes;
  const auto companion = CompanionOf(pak_file);
  if (!companion || !platform::IsFile(*companion)) return bytes;
  const std::vector<uint8_t> tail = ReadChunkedPak(*companion);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

void ForEachPakFile(std::span<const uint8_t> archive,
                    const std::function<bool(uint32_t key, const PakFile& file)>& visit) {
  const common::ByteReader reader(archive);
  for (uint64_t at = 0; archive.size() - at >= kPakEntrySize; at += kPakEntrySize) {
    const uint32_t offset = *reader.BigU32(at + 4);
    const uint32_t size = *reader.BigU32(at + 8);
    if (offset == 0 && size == 0) return;
    // Sixty-four bits: an offset near 4 GiB must not wrap around to the front.
    const PakFile file{.offset = at + offset, .size = size};
    if (!reader.Bytes(file.offset, file.size)) continue;
    if (visit(*reader.BigU32(at + 16), file)) return;
  }
}

std::optional<PakFile> FindPakEntry(std::span<const uint8_t> archive, uint32_t key) {
  std::optional<PakFile> found;
  ForEachPakFile(archive, [&](uint32_t entry_key, const PakFile& file) {
    if (entry_key == key) found = file;
    return found.has_value();
  });
  return found;
}

}  // namespace launcher::highway
