#pragma once

// Compresses bytes the way the game's makers did for its archives and shader libraries, and zip
// writers do for their entries.

#include <cstdint>
#include <span>
#include <vector>

namespace authoring {

enum class DeflateWrapping {
  kRaw,   // The bare deflate stream, as zip entries and the game's chunked archives hold it.
  kZlib,  // With zlib's header and Adler-32 trailer.
};

// At the best compression. Throws std::runtime_error when zlib fails.
std::vector<uint8_t> Deflate(std::span<const uint8_t> bytes, DeflateWrapping wrapping);

}  // namespace authoring
