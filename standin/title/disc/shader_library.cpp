/*
 * Joins assembled shaders into one library and puts it on the disc in compressed chunks.
 * AddShaderLibrary assembles each source, ShaderContainer puts a header before the microcode, and
 * ChunkedFile deflates the joined bytes piece by piece. Pieces are cut without regard to
 * containers, so a shader may straddle two chunks.
 */
#include "standin/title/disc/shader_library.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "standin/authoring/compression/deflate.h"
#include "standin/authoring/microcode/assembler.h"
#include "standin/title/shader_sources.h"

namespace sample {
namespace {

constexpr uint32_t kContainerMarker = 0x102A0000;
constexpr uint32_t kVertexBit = 1;
constexpr uint32_t kMicrocodeOffset = 16;  // After the three words and one of padding.
constexpr uint32_t kChunkHeaderSize = 128;
constexpr uint32_t kLibraryChunkSize = 1024;

void PutBig(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  common::StoreBig(bytes.data() + at, value);
}

}  // namespace

std::vector<uint8_t> ShaderContainer(bool pixel, std::span<const uint32_t> guest_microcode) {
  std::vector<uint8_t> container(kMicrocodeOffset + guest_microcode.size_bytes());
  // Gives 0x102A0000 for a pixel shader and 0x102A0001 for a vertex shader.
  PutBig(container, 0, kContainerMarker | (pixel ? 0 : kVertexBit));
  PutBig(container, 4, kMicrocodeOffset);
  PutBig(container, 8, static_cast<uint32_t>(guest_microcode.size_bytes()));
  std::memcpy(container.data() + kMicrocodeOffset, guest_microcode.data(),
              guest_microcode.size_bytes());
  return container;
}

// Empty input gives an empty file. chunk_size must not be 0, or the offset would never advance.
// 2500 bytes at 1024 become pieces of 1024, 1024 and 452, at offsets 0, 1024 and 2048.
std::vector<uint8_t> ChunkedFile(std::span<const uint8_t> bytes, uint32_t chunk_size) {
  std::vector<uint8_t> file;
  for (size_t offset = 0; offset < bytes.size(); offset += chunk_size) {
    const auto piece = bytes.subspan(offset, std::min<size_t>(chunk_size, bytes.size() - offset));
    const std::vector<uint8_t> stream = authoring::Deflate(piece, authoring::DeflateWrapping::kRaw);
    const size_t start = file.size();
    // The added bytes are zero, so header fields not written below stay 0.
    file.resize(start + kChunkHeaderSize);
    std::memcpy(file.data() + start, "CHNK", 4);
    PutBig(file, start + 4, kChunkHeaderSize);
    PutBig(file, start + 8, static_cast<uint32_t>(stream.size()));
    const bool last = offset + piece.size() >= bytes.size();
    // The distance from this chunk's start to the next: a 300-byte stream gives 428. The last
    // chunk has 0.
    PutBig(file, start + 12, last ? 0 : static_cast<uint32_t>(kChunkHeaderSize + stream.size()));
    PutBig(file, start + 20, static_cast<uint32_t>(piece.size()));
    PutBig(file, start + 24, static_cast<uint32_t>(offset));
    file.insert(file.end(), stream.begin(), stream.end());
  }
  return file;
}

void AddShaderLibrary(authoring::DiscWriter& disc) {
  // Materials name their shaders in a table before them, as the game's library does; what the
  // table holds does not matter here.
  std::vector<uint8_t> library(64, 0);
  for (const shader_sources::ShaderSource& shader : shader_sources::kDefaultScene) {
    const std::string source = std::string(shader.parts[0]) + std::string(shader.parts[1]);
    const std::vector<uint8_t> container =
        ShaderContainer(shader.pixel, authoring::AssembleGuestShader(source));
    // Containers are whole words long, so each starts word-aligned without padding.
    library.insert(library.end(), container.begin(), container.end());
  }
  disc.AddFile(kShaderLibraryPath, ChunkedFile(library, kLibraryChunkSize));
}

}  // namespace sample
