/*
 * Builds texture dictionaries and archives in memory as byte vectors with big-endian fields.
 * TextureDictionary has EncodeTexture turn a picture into a 52-byte header and texel data: one
 * element at a time, a texel or a 4 x 4 block, is encoded, endian-swapped and placed at a linear
 * or tiled address. A finished dictionary can then be a file of DecodedArchive, whose bytes
 * ChunkedFile or ZlibFile compress. DecodedArchive and ArchiveTail must be given the same tail,
 * since the first computes the offsets at which the second lays the files out.
 */
#include "standin/authoring/highway/archive_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/byte_order.h"
#include "standin/authoring/compression/deflate.h"

namespace authoring {
namespace {

// Grows the vector when the four bytes would run past its end, whereas PutBig16 needs its two
// bytes to exist already.
void PutBig32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void PutBig16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

// Rounds up to a multiple of 16: 52 gives 64, and 64 stays 64.
size_t Align16(size_t value) {
  return (value + 15) & ~size_t{15};
}

struct FormatShape {
  int bytes;  // A texel's, or a 4 x 4 block's.
  int side;   // 1 or 4.
};

FormatShape ShapeOf(TexelFormat format) {
  switch (format) {
    case TexelFormat::k8:
      return {1, 1};
    case TexelFormat::k88:
      return {2, 1};
    case TexelFormat::k8888:
      return {4, 1};
    case TexelFormat::kDxt1:
      return {8, 4};
    case TexelFormat::kDxt3:
    case TexelFormat::kDxt5:
      return {16, 4};
  }
  throw std::logic_error("format");
}

// The graphics chip's 2D tiling. Elements group into 32 x 32 macro tiles, row-major by the pitch;
// inside, bank and pipe bits interleave the element's low coordinates into the address.
uint32_t TileAddress(uint32_t x, uint32_t y, uint32_t pitch_elements, int element_bytes) {
  // Becomes the base-2 logarithm of the element size, so an 8-byte block gives 3.
  int shift = 0;
  while ((1 << shift) < element_bytes) ++shift;
  // Rounds up to whole macro tiles, so a pitch of 16 elements still counts as one tile across.
  const uint32_t macro_tiles_across = (pitch_elements + 31) / 32;
  const uint32_t macro_index = (y / 32) * macro_tiles_across + x / 32;
  const uint32_t macro = macro_index << (shift + 7);
  // Rows go in pairs: y / 2 picks the row here, and y % 2 adds 16 bytes below. With 4-byte
  // elements, (1, 0) lands at byte 4, (0, 1) at 16 and (4, 0) at 32.
  const uint32_t micro = (x % 8 + 8 * ((y / 2) % 8)) << shift;
  const uint32_t offset = macro + 2 * (micro - micro % 16) + micro % 16 + 16 * (y % 2);
  const uint32_t bank = (y / 16) % 2;
  const uint32_t pipe = ((y / 8) % 2 * 2 + x / 8) % 4;
  // Bits 0 to 5 of the offset stay, bits 6 to 8 move up by two to leave room for the pipe, and the
  // higher ones move up by three to leave bit 11 for the bank. With 4-byte elements, (8, 0) lands
  // at 64, (0, 16) at 2048 and (32, 0) at 4096.
  return 8 * (offset - offset % 512) + 2048 * bank + 4 * (offset % 512 - offset % 64) + 64 * pipe +
         offset % 64;
}

using Rgba = std::array<int, 4>;

// Clamping repeats the last column and row, so a block that reaches over the picture's edge still
// gets 16 texels.
Rgba PixelAt(const Rgba8Image& image, int x, int y) {
  x = std::min(x, image.width - 1);
  y = std::min(y, image.height - 1);
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Adding 127 rounds to the nearest step: red 128 gives (3968 + 127) / 255 = 16, where plain
// division would give 15.
uint16_t To565(const Rgba& c) {
  return static_cast<uint16_t>((c[0] * 31 + 127) / 255 << 11 | (c[1] * 63 + 127) / 255 << 5 |
                               (c[2] * 31 + 127) / 255);
}

Rgba From565(uint16_t v) {
  return {(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31, 255};
}

// Squared, which orders distances as well as the root would. Alpha plays no part in the choice of
// a colour.
int Distance(const Rgba& a, const Rgba& b) {
  int sum = 0;
  for (int c = 0; c < 3; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
  return sum;
}

// Colour endpoints from the darkest and the brightest texel; always in four-colour order.
void EncodeColorBlock(const std::array<Rgba, 16>& texels, uint8_t* out) {
  const auto luma = [](const Rgba& c) { return 2 * c[0] + 5 * c[1] + c[2]; };
  Rgba bright = texels[0], dark = texels[0];
  for (const Rgba& t : texels) {
    if (luma(t) > luma(bright)) bright = t;
    if (luma(t) < luma(dark)) dark = t;
  }
  uint16_t c0 = To565(bright), c1 = To565(dark);
  // Brighter does not mean greater in 565: green is brighter than red, yet 0x07E0 is below 0xF800.
  // DXT1 reads c0 <= c1 as three colours and a transparent one, so the larger value must come
  // first.
  if (c0 < c1) std::swap(c0, c1);
  uint32_t indices = 0;
  // With equal endpoints the indices stay 0, which means c0 in either mode.
  if (c0 != c1) {
    const Rgba e0 = From565(c0), e1 = From565(c1);
    std::array<Rgba, 4> palette{e0, e1};
    for (int c = 0; c < 3; ++c) {
      palette[2][c] = (2 * e0[c] + e1[c]) / 3;
      palette[3][c] = (e0[c] + 2 * e1[c]) / 3;
    }
    for (int j = 0; j < 16; ++j) {
      int best = 0;
      for (int k = 1; k < 4; ++k) {
        if (Distance(texels[j], palette[k]) < Distance(texels[j], palette[best])) best = k;
      }
      // Two bits a texel, with texel 0 lowest. The bytes go out lowest first, and ApplyEndian
      // reorders them later.
      indices |= static_cast<uint32_t>(best) << (2 * j);
    }
  }
  out[0] = static_cast<uint8_t>(c0);
  out[1] = static_cast<uint8_t>(c0 >> 8);
  out[2] = static_cast<uint8_t>(c1);
  out[3] = static_cast<uint8_t>(c1 >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

// Four bits a texel, with texel 0 lowest. The division truncates: 255 gives 15, and 230 gives 13,
// which reads back as 221.
void EncodeExplicitAlpha(const std::array<Rgba, 16>& texels, uint8_t* out) {
  uint64_t bits = 0;
  for (int j = 0; j < 16; ++j) bits |= static_cast<uint64_t>(texels[j][3] / 17) << (4 * j);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void EncodeInterpolatedAlpha(const std::array<Rgba, 16>& texels, uint8_t* out) {
  int high = 0, low = 255;
  for (const Rgba& t : texels) {
    high = std::max(high, t[3]);
    low = std::min(low, t[3]);
  }
  out[0] = static_cast<uint8_t>(high);
  out[1] = static_cast<uint8_t>(low);
  uint64_t bits = 0;
  // A first value above the second selects DXT5's table of eight. When both are equal, the indices
  // stay 0 and the block reads as that one value.
  if (high > low) {
    std::array<int, 8> table{high, low};
    // For 255 and 0, entries 2 to 7 fall from 218 to 36. Alpha 200 is 18 away from both entry 2
    // (218) and entry 3 (182), and the strict comparison below keeps the lower index.
    for (int i = 1; i <= 6; ++i) table[1 + i] = ((7 - i) * high + i * low) / 7;
    for (int j = 0; j < 16; ++j) {
      int best = 0;
      for (int k = 1; k < 8; ++k) {
        if (std::abs(table[k] - texels[j][3]) < std::abs(table[best] - texels[j][3])) best = k;
      }
      bits |= static_cast<uint64_t>(best) << (3 * j);
    }
  }
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// One element's bytes, before the endian change.
std::vector<uint8_t> EncodeElement(const Rgba8Image& image, const TextureLayout& layout, int ex,
                                   int ey) {
  const FormatShape shape = ShapeOf(layout.format);
  std::vector<uint8_t> bytes(shape.bytes);
  // The single-texel formats need at least one entry in `channels` for each stored byte, with
  // values from 0 to 3. The block formats ignore `channels`.
  if (shape.side == 1) {
    const Rgba pixel = PixelAt(image, ex, ey);
    for (int i = 0; i < shape.bytes; ++i)
      bytes[i] = static_cast<uint8_t>(pixel[layout.channels[i]]);
    return bytes;
  }
  std::array<Rgba, 16> texels;
  for (int j = 0; j < 16; ++j) texels[j] = PixelAt(image, 4 * ex + j % 4, 4 * ey + j / 4);
  switch (layout.format) {
    case TexelFormat::kDxt1:
      EncodeColorBlock(texels, bytes.data());
      break;
    case TexelFormat::kDxt3:
      EncodeExplicitAlpha(texels, bytes.data());
      EncodeColorBlock(texels, bytes.data() + 8);
      break;
    // Reached for kDxt5: the other two block formats have cases, and the single-texel ones have
    // returned.
    default:
      EncodeInterpolatedAlpha(texels, bytes.data());
      EncodeColorBlock(texels, bytes.data() + 8);
      break;
  }
  return bytes;
}

// The console stores elements swapped; the fetch undoes it.
void ApplyEndian(std::vector<uint8_t>& bytes, uint32_t mode) {
  // Bytes 1 2 3 4 become 2 1 4 3 in mode 1, 4 3 2 1 in mode 2 and 3 4 1 2 in mode 3. An element
  // shorter than the swapped unit is left alone, so a k8 texel is the same in every mode.
  const size_t n = bytes.size();
  if (mode == 1 && n >= 2) {
    for (size_t i = 0; i + 1 < n; i += 2) std::swap(bytes[i], bytes[i + 1]);
  } else if (mode == 2 && n >= 4) {
    for (size_t i = 0; i + 3 < n; i += 4) std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
  } else if (mode == 3 && n >= 4) {
    for (size_t i = 0; i + 3 < n; i += 4) {
      std::rotate(bytes.begin() + i, bytes.begin() + i + 2, bytes.begin() + i + 4);
    }
  }
}

struct EncodedTexture {
  std::vector<uint8_t> header;  // 52 bytes.
  std::vector<uint8_t> data;
};

EncodedTexture EncodeTexture(const DictionaryTexture& texture) {
  const TextureLayout& layout = texture.layout;
  const FormatShape shape = ShapeOf(layout.format);
  // Rounds up, so that a partly covered block is still stored.
  const int across = (texture.image.width + shape.side - 1) / shape.side;
  const int down = (texture.image.height + shape.side - 1) / shape.side;
  // The pitch is kept in steps of 32 texels. A k8 picture 16 wide gets a field of 1, so its rows
  // start 32 bytes apart when it is not tiled.
  const uint32_t pitch_field = (static_cast<uint32_t>(texture.image.width) + 31) / 32;
  const uint32_t pitch = pitch_field * 32 / shape.side;

  EncodedTexture encoded;
  for (int y = 0; y < down; ++y) {
    for (int x = 0; x < across; ++x) {
      const size_t at = layout.tiled ? TileAddress(x, y, pitch, shape.bytes)
                                     : (static_cast<size_t>(y) * pitch + x) * shape.bytes;
      std::vector<uint8_t> element = EncodeElement(texture.image, layout, x, y);
      ApplyEndian(element, layout.endian);
      // Tiled addresses do not come in rising order, so the data grows to the furthest element so
      // far. Bytes that no element covers stay zero.
      if (encoded.data.size() < at + element.size()) encoded.data.resize(at + element.size());
      std::ranges::copy(element, encoded.data.begin() + at);
    }
  }

  encoded.header.resize(52);
  PutBig32(encoded.header, 28, pitch_field << 22 | (layout.tiled ? 1u << 31 : 0));
  PutBig32(encoded.header, 32, static_cast<uint32_t>(layout.format) | layout.endian << 6);
  // Sizes are stored less one, the width from bit 0 and the height from bit 13. A width above 8192
  // would run into the height's bits.
  PutBig32(encoded.header, 36,
           static_cast<uint32_t>(texture.image.width - 1) |
               static_cast<uint32_t>(texture.image.height - 1) << 13);
  PutBig32(encoded.header, 40, layout.swizzle << 1);
  return encoded;
}

}  // namespace

// The entry table is sized first, then each texture appends its header and data at 16-byte
// boundaries. Offsets count from the dictionary's start: with one texture the table ends at 56,
// the header lies at 64 and the data at 128.
std::vector<uint8_t> TextureDictionary(std::span<const DictionaryTexture> textures) {
  constexpr size_t kHeader = 16;
  constexpr size_t kEntry = 40;
  std::vector<uint8_t> bytes(kHeader + kEntry * textures.size());
  PutBig32(bytes, 0, 0xFACECAA7);
  PutBig16(bytes, 6, static_cast<uint16_t>(textures.size()));
  PutBig32(bytes, 8, kHeader);
  for (size_t k = 0; k < textures.size(); ++k) {
    const EncodedTexture encoded = EncodeTexture(textures[k]);
    const size_t entry = kHeader + kEntry * k;
    const size_t header_at = Align16(bytes.size());
    const size_t data_at = Align16(header_at + encoded.header.size());
    bytes.resize(data_at);
    std::ranges::copy(encoded.header, bytes.begin() + header_at);
    bytes.insert(bytes.end(), encoded.data.begin(), encoded.data.end());
    PutBig32(bytes, entry + 4, textures[k].key);
    PutBig32(bytes, entry + 28, static_cast<uint32_t>(header_at));
    PutBig32(bytes, entry + 32, static_cast<uint32_t>(encoded.data.size()));
    PutBig32(bytes, entry + 36, static_cast<uint32_t>(data_at));
  }
  return bytes;
}

// Padding goes before a file, not after it, so the last one ends unpadded.
std::vector<uint8_t> ArchiveTail(std::span<const ArchiveFile> tail) {
  std::vector<uint8_t> bytes;
  for (const ArchiveFile& file : tail) {
    bytes.resize(Align16(bytes.size()));
    bytes.insert(bytes.end(), file.bytes.begin(), file.bytes.end());
  }
  return bytes;
}

std::vector<uint8_t> DecodedArchive(std::span<const ArchiveFile> files,
                                    std::span<const ArchiveFile> tail) {
  constexpr size_t kEntry = 32;
  const size_t entries = files.size() + tail.size() + 1;  // The last one ends the table.
  std::vector<uint8_t> bytes(kEntry * entries);
  std::vector<size_t> file_at;
  for (const ArchiveFile& file : files) {
    bytes.resize(Align16(bytes.size()));
    file_at.push_back(bytes.size());
    bytes.insert(bytes.end(), file.bytes.begin(), file.bytes.end());
  }
  // The padding stays in the result, so a tail appended to these bytes starts at exactly
  // `tail_at`. The loop below adds no bytes; it repeats ArchiveTail's alignment to learn where the
  // files will fall.
  bytes.resize(Align16(bytes.size()));
  size_t tail_at = bytes.size();
  for (const ArchiveFile& file : tail) {
    tail_at = Align16(tail_at);
    file_at.push_back(tail_at);
    tail_at += file.bytes.size();
  }
  for (size_t i = 0; i + 1 < entries; ++i) {
    const ArchiveFile& file = i < files.size() ? files[i] : tail[i - files.size()];
    const size_t entry = kEntry * i;
    // With one file and one tail file the table takes 96 bytes. Entry 0 then holds 96, while entry
    // 1, which starts at 32, holds its file's position less 32.
    PutBig32(bytes, entry + 4, static_cast<uint32_t>(file_at[i] - entry));
    PutBig32(bytes, entry + 8, static_cast<uint32_t>(file.bytes.size()));
    PutBig32(bytes, entry + 16, file.key);
  }
  return bytes;
}

// `chunk_size` must be above zero, since the loop steps by it. 20000 bytes in chunks of 8192 split
// at 0, 8192 and 16384, and the short chunk of 3616 comes first in the file. Empty input gives an
// empty file.
std::vector<uint8_t> ChunkedFile(std::span<const uint8_t> decoded, size_t chunk_size) {
  constexpr size_t kHeader = 128;
  // Each chunk carries its decoded offset, which its place in the file no longer tells after the
  // reversal.
  std::vector<std::pair<size_t, std::vector<uint8_t>>> chunks;
  for (size_t at = 0; at < decoded.size(); at += chunk_size) {
    const auto piece = decoded.subspan(at, std::min(chunk_size, decoded.size() - at));
    chunks.emplace_back(at, Deflate(piece, DeflateWrapping::kRaw));
  }
  std::reverse(chunks.begin(), chunks.end());
  std::vector<uint8_t> file;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const auto& [output_at, compressed] = chunks[i];
    const size_t header_at = file.size();
    // Includes the padding, so it is the step to the next chunk header. The compressed size is
    // stored without the padding, and a step of 0 marks the last chunk.
    const size_t length = Align16(kHeader + compressed.size());
    file.resize(header_at + length);
    std::ranges::copy(std::string_view("CHNK"), file.begin() + header_at);
    PutBig32(file, header_at + 4, kHeader);
    PutBig32(file, header_at + 8, static_cast<uint32_t>(compressed.size()));
    PutBig32(file, header_at + 12, i + 1 < chunks.size() ? static_cast<uint32_t>(length) : 0);
    const size_t decoded_size = std::min(chunk_size, decoded.size() - output_at);
    PutBig32(file, header_at + 20, static_cast<uint32_t>(decoded_size));
    PutBig32(file, header_at + 24, static_cast<uint32_t>(output_at));
    std::ranges::copy(compressed, file.begin() + header_at + kHeader);
  }
  return file;
}

std::vector<uint8_t> ZlibFile(std::span<const uint8_t> decoded) {
  return Deflate(decoded, DeflateWrapping::kZlib);
}

}  // namespace authoring
