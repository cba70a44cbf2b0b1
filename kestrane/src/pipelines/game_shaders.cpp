/*
 * Collects shader programs from a game's files and finds them again by type, length and hash. Load
 * reads the archives that the profile names, decompresses those that begin with a chunk, and
 * passes the bytes to Scan, as it does with the buffers from the profile's own callback. Scan
 * picks out the containers and stores each distinct program once. Find compares against the ends
 * of the stored programs, through an index that it fills per type and length when first asked.
 */
#include "kestrane/src/pipelines/game_shaders.h"

#include <xxhash.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <string>

#include "common/byte_reader.h"
#include "common/game_files.h"
#include "platform/files.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using qor::graphics::ShaderKind;

// A container begins at a 4-byte boundary with three big-endian words: a marker with the type's
// bit, the microcode's offset from the container and the microcode's size in bytes.
constexpr uint32_t kContainerMarker = 0x102A;
constexpr uint32_t kContainerHeadBytes = 12;
constexpr uint32_t kLeastMicrocodeOffset = 12;
constexpr uint32_t kMostMicrocodeOffset = 65536;

// A chunk's header, big-endian.
constexpr std::string_view kChunkMagic = "CHNK";
constexpr uint32_t kLeastChunkHeader = 128;
constexpr uint64_t kHeaderSizeField = 4;
constexpr uint64_t kCompressedSizeField = 8;
constexpr uint64_t kNextChunkField = 12;
constexpr uint64_t kDecompressedSizeField = 20;
constexpr uint64_t kOutputOffsetField = 24;
constexpr uint32_t kMostDecompressedSize = 0x4000000;
constexpr uint32_t kMostOutputOffset = 0x10000000;

// The type sits above the 32 bits of the length, so no two pairs share a key.
uint64_t IndexKey(ShaderKind type, uint32_t dword_count) {
  return uint64_t{static_cast<uint8_t>(type)} << 32 | dword_count;
}

// Exactly `output.size()` bytes from a raw DEFLATE stream, or false.
bool InflateExactly(std::span<const uint8_t> input, std::span<uint8_t> output) {
  z_stream stream{};
  // Negative window bits tell zlib to expect raw DEFLATE, with no header or checksum around it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(output.size());
  const int status = inflate(&stream, Z_FINISH);
  // Both tests are needed: a stream may end properly and still fill only part of the output. The
  // total is read before inflateEnd releases the stream.
  const bool whole = status == Z_STREAM_END && stream.total_out == output.size();
  inflateEnd(&stream);
  return whole;
}

// Decodes the chunk at `position` into `output`; false when it is damaged.
bool DecodeChunk(const common::ByteReader& file, uint64_t position, std::vector<uint8_t>& output) {
  // These reads need no check, because DecompressChunks has made sure of 128 bytes from `position`
  // and the last field read ends at byte 28.
  const uint32_t header_size = *file.BigU32(position + kHeaderSizeField);
  const uint32_t compressed_size = *file.BigU32(position + kCompressedSizeField);
  const uint32_t decompressed_size = *file.BigU32(position + kDecompressedSizeField);
  const uint32_t output_offset = *file.BigU32(position + kOutputOffsetField);
  // The upper limits keep a damaged header from demanding a huge buffer: at most 256 MiB of offset
  // plus 64 MiB of data.
  if (header_size < kLeastChunkHeader || decompressed_size > kMostDecompressedSize ||
      output_offset > kMostOutputOffset) {
    return false;
  }
  const auto stream = file.Bytes(position + header_size, compressed_size);
  if (!stream) return false;
  // Added in 64 bits. The output only grows, so chunks may come in any order, and a gap between
  // them is left as zeros.
  const uint64_t end = uint64_t{output_offset} + decompressed_size;
  if (output.size() < end) output.resize(end);
  return InflateExactly(*stream, std::span(output).subspan(output_offset, decompressed_size));
}

}  // namespace

// One damaged chunk discards the whole result.
std::optional<std::vector<uint8_t>> DecompressChunks(std::span<const uint8_t> bytes) {
  const common::ByteReader file(bytes);
  std::vector<uint8_t> output;
  // Also ends, without an error, where fewer than 128 bytes remain or the next chunk's magic is
  // not found.
  for (uint64_t position = 0;
       position + kLeastChunkHeader <= bytes.size() && file.HasText(position, kChunkMagic);) {
    if (!DecodeChunk(file, position, output)) return std::nullopt;
    const uint32_t next = *file.BigU32(position + kNextChunkField);
    if (next == 0) break;
    // The field counts from the start of this chunk. It is not zero here, so the position always
    // advances and the loop ends.
    position += next;
  }
  if (output.empty()) return std::nullopt;
  return output;
}

// A file that is missing or cannot be decompressed is logged and skipped. The result is true as
// soon as any program is stored, even one from an earlier call.
bool GameShaders::Load(const platform::Path& game_data, const Profile& profile) {
  for (const std::string_view name : profile.shader_archives) {
    // The disc's names and the game's may differ in letter case, as they may on the console.
    const auto found = common::FindGameFile(game_data, name);
    // When the search finds nothing, the plain path still gives the warning below a name to show.
    const platform::Path path = found ? *found : game_data / platform::PathFromUtf8(name);
    const std::string text = platform::Utf8FromPath(path);
    auto bytes = platform::ReadFileBytes(path);
    if (!bytes) {
      QOR_LOG_WARN("[kestrane] pipeline list: the game's shader file {} is missing", text);
      continue;
    }
    if (common::ByteReader(*bytes).HasText(0, kChunkMagic)) {
      auto decompressed = DecompressChunks(*bytes);
      if (!decompressed) {
        QOR_LOG_WARN("[kestrane] pipeline list: {} could not be decompressed", text);
        continue;
      }
      bytes = std::move(*decompressed);
    }
    QOR_LOG_INFO("[kestrane] pipeline list: {} shader containers in {}", Scan(*bytes), text);
  }

  if (profile.extra_shaders) {
    // Remembered so that the log can tell how many programs only the callback's buffers supplied.
    const size_t known = programs_.size();
    uint64_t buffers = 0, total_bytes = 0, containers = 0;
    profile.extra_shaders(
        game_data,
        [&](std::span<const uint8_t> buffer) {
          ++buffers;
          total_bytes += buffer.size();
          containers += Scan(buffer);
        },
        profile);
    QOR_LOG_INFO(
        "[kestrane] pipeline list: {} shader containers in {} buffers ({} MB) from the game's "
        "archives, {} programs not found before",
        containers, buffers, total_bytes >> 20, programs_.size() - known);
  }
  return !programs_.empty();
}

// Counts repeated containers too, so the result can exceed the number of programs added. The
// search goes on 4 bytes after a hit, not behind the container.
uint64_t GameShaders::Scan(std::span<const uint8_t> bytes) {
  const common::ByteReader buffer(bytes);
  uint64_t containers = 0;
  for (uint64_t offset = 0; offset + kContainerHeadBytes <= bytes.size(); offset += 4) {
    const uint32_t marker = *buffer.BigU32(offset);
    const uint32_t microcode_offset = *buffer.BigU32(offset + 4);
    const uint32_t microcode_size = *buffer.BigU32(offset + 8);
    // The marker's upper half must match, and of its lowest byte only bit 0 may be set: 0x102A0001
    // passes, 0x102A0002 does not. The limits on offset and size weed out chance matches in other
    // data.
    if (marker >> 16 != kContainerMarker || (marker & 0xFE) != 0 ||
        microcode_offset < kLeastMicrocodeOffset || microcode_offset > kMostMicrocodeOffset ||
        microcode_offset % 4 != 0 || microcode_size == 0 || microcode_size % 4 != 0) {
      continue;
    }
    const auto microcode = buffer.Bytes(offset + microcode_offset, microcode_size);
    if (!microcode) continue;
    ++containers;

    // The marker's bit is the reverse of the type's number: 1 gives type 0.
    const auto type = ShaderKind{(marker & 1) ^ 1};
    // The type is mixed in so that equal microcode of both types is stored twice, once for each.
    const uint64_t key =
        XXH3_64bits(microcode->data(), microcode->size()) ^ static_cast<uint64_t>(type);
    if (!keys_.insert(key).second) continue;
    GameProgram& program = programs_.emplace_back(GameProgram{type, {}});
    program.ucode.resize(microcode_size / 4);
    // The words keep the byte order of the file, so the hashes in Find run over the file's own
    // bytes.
    std::memcpy(program.ucode.data(), microcode->data(), microcode_size);
    // Tables built earlier lack the new program, so they are dropped and Find builds them anew.
    index_.clear();
  }
  return containers;
}

const uint32_t* GameShaders::Find(ShaderKind type, uint32_t dword_count, uint64_t hash) {
  auto [tails, made] = index_.try_emplace(IndexKey(type, dword_count));
  // An empty table is kept as well, so a length that no program reaches costs one search. Hashes
  // are computed once per type and length.
  if (made) {
    for (const uint32_t* tail : Candidates(type, dword_count)) {
      // If several programs end in the same words, the first one stored is returned.
      tails->second.try_emplace(XXH3_64bits(tail, size_t{dword_count} * 4), tail);
    }
  }
  const auto found = tails->second.find(hash);
  return found == tails->second.end() ? nullptr : found->second;
}

std::vector<const uint32_t*> GameShaders::Candidates(ShaderKind type, uint32_t dword_count) const {
  std::vector<const uint32_t*> tails;
  for (const GameProgram& program : programs_) {
    // Shorter programs must be left out, or the start of the tail would lie before their data. For
    // a program of 100 words and a count of 80 the tail starts at word 20.
    if (program.type == type && program.ucode.size() >= dword_count) {
      tails.push_back(program.ucode.data() + program.ucode.size() - dword_count);
    }
  }
  return tails;
}

}  // namespace kestrane
