#include "launcher/highway/game_archive.h"

#include <zlib.h>

#include <climits>
#include <string>

#include "common/byte_reader.h"
#include "common/strings.h"
#include "platform/files.h"

namespace launcher::highway {
namespace {

constexpr std::string_view kChunkMagic = "CHNK";
constexpr size_t kChunkHeaderSize = 128;
constexpr size_t kFirstZlibGuess = 16 * 1024;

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

// zlib's own inflate, not stb_image's: stb takes a valid stream whose last code lies in its final
// two bytes for a cut one, and padding the stream would let a cut stream pass.
class Inflater {
 public:
  // `window_bits` as zlib takes them: 15 for a zlib stream, -15 for raw deflate.
  explicit Inflater(std::span<const uint8_t> stream, int window_bits) {
    ok_ = inflateInit2(&stream_, window_bits) == Z_OK;
    stream_.next_in = const_cast<Bytef*>(stream.data());
    stream_.avail_in = static_cast<uInt>(stream.size());
  }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  enum class Step { kEnded, kNeedsRoom, kFailed };

  // Inflates into `room` as far as it goes.
  Step Into(std::span<uint8_t> room) {
    if (!ok_) return Step::kFailed;
    uint8_t none = 0;  // zlib refuses a null output, even for no room at all.
    stream_.next_out = room.empty() ? &none : room.data();
    stream_.avail_out = static_cast<uInt>(room.size());
    const int result = inflate(&stream_, Z_FINISH);
    if (result == Z_STREAM_END) return Step::kEnded;
    // With room left over, the input ran out: the stream was cut short.
    return result == Z_BUF_ERROR && stream_.avail_out == 0 ? Step::kNeedsRoom : Step::kFailed;
  }

  uint64_t total_out() const { return stream_.total_out; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

std::vector<uint8_t> InflateZlibStream(std::span<const uint8_t> file) {
  if (file.size() > UINT_MAX) return {};
  Inflater inflater(file, MAX_WBITS);
  std::vector<uint8_t> decoded(kFirstZlibGuess);
  for (;;) {
    const size_t done = inflater.total_out();
    const Inflater::Step step = inflater.Into(std::span(decoded).subspan(done));
    if (step == Inflater::Step::kEnded) {
      decoded.resize(inflater.total_out());
      return decoded;
    }
    if (step == Inflater::Step::kFailed || decoded.size() > UINT_MAX / 2) return {};
    decoded.resize(decoded.size() * 2);
  }
}

// Inflates one chunk's raw deflate data into exactly its range of the output.
bool InflateChunk(std::span<const uint8_t> compressed, std::span<uint8_t> range) {
  return Inflater(compressed, -MAX_WBITS).Into(range) == Inflater::Step::kEnded;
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
    if (!compressed) return {};
    if (chunk.decoded_size > kMaxChunkDecodedSize) return {};
    if (chunk.output_offset > kMaxChunkOutputOffset) return {};
    const size_t end = size_t{chunk.output_offset} + chunk.decoded_size;
    if (output.size() < end) output.resize(end);
    if (!InflateChunk(*compressed,
                      std::span(output).subspan(chunk.output_offset, chunk.decoded_size))) {
      return {};
    }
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
  const std::string name = platform::Utf8FromPath(pak_file.filename());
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

void ForEachPakEntry(std::span<const uint8_t> archive,
                     const std::function<bool(uint32_t key, const PakEntry& file)>& visit) {
  const common::ByteReader reader(archive);
  for (uint64_t at = 0; archive.size() - at >= kPakEntrySize; at += kPakEntrySize) {
    const uint32_t offset = *reader.BigU32(at + 4);
    const uint32_t size = *reader.BigU32(at + 8);
    if (offset == 0 && size == 0) return;
    // Sixty-four bits: an offset near 4 GiB must not wrap around to the front.
    const PakEntry file{.offset = at + offset, .size = size};
    if (!reader.Bytes(file.offset, file.size)) continue;
    if (visit(*reader.BigU32(at + 16), file)) return;
  }
}

std::optional<PakEntry> FindPakEntry(std::span<const uint8_t> archive, uint32_t key) {
  std::optional<PakEntry> found;
  ForEachPakEntry(archive, [&](uint32_t entry_key, const PakEntry& file) {
    if (entry_key == key) found = file;
    return found.has_value();
  });
  return found;
}

}  // namespace launcher::highway
