#pragma once

// Writes the game's kinds of data archives and texture dictionaries, for the sample disc and for
// tests. Its tiling and block coding are written apart from the launcher's readers, so that each
// checks the other.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace authoring {

// RGBA8, rows from the top.
struct Rgba8Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

enum class TexelFormat : uint32_t {
  k8 = 2,
  k8888 = 6,
  k88 = 10,
  kDxt1 = 18,
  kDxt3 = 19,
  kDxt5 = 20,
};

// How a texture is stored. `channels` are the stored bytes' sources: for each stored byte of a
// texel, the channel of the picture (0 R to 3 A) it holds. `swizzle` is the fetch constant's 12
// selector bits that bring them back.
struct TextureLayout {
  TexelFormat format = TexelFormat::k8888;
  bool tiled = false;
  uint32_t endian = 0;  // 0 none, 1 8-in-16, 2 8-in-32, 3 16-in-32.
  std::vector<int> channels = {0, 1, 2, 3};
  uint32_t swizzle = 0x688;
};

struct DictionaryTexture {
  uint32_t key = 0;
  Rgba8Image image;
  TextureLayout layout;
};

std::vector<uint8_t> TextureDictionary(std::span<const DictionaryTexture> textures);

struct ArchiveFile {
  uint32_t key = 0;
  std::vector<uint8_t> bytes;
};

// A decoded archive: the table of 32-byte entries, then the files. An entry's offset counts from
// the entry itself, and `tail` files lie past the end of these bytes, in a part appended after it
// (a ".pab.xen"), in order and 16-byte aligned, starting at its first byte.
std::vector<uint8_t> DecodedArchive(std::span<const ArchiveFile> files,
                                    std::span<const ArchiveFile> tail = {});
std::vector<uint8_t> ArchiveTail(std::span<const ArchiveFile> tail);

// A file of "CHNK" chunks of raw deflate, each `chunk_size` bytes decoded, written in the reverse
// of their order in the decoded bytes.
std::vector<uint8_t> ChunkedFile(std::span<const uint8_t> decoded, size_t chunk_size);
// One zlib stream.
std::vector<uint8_t> ZlibFile(std::span<const uint8_t> decoded);

}  // namespace authoring
