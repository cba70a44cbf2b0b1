/*
 * Reports each base hash once per process: as a log line, as a DDS file of the base level, or
 * both. FirstSight keeps the hashes seen in one set behind a mutex, and Dump and Log run on the
 * calling thread with that mutex held. Dump gathers the blocks from guest memory through
 * ReadBaseLevel and puts a header in front that follows from DdsFormatOf. A format without a DDS
 * counterpart here, or a texture that is not a single 2D one, is still logged but gets no file.
 */
#include "kestrane/src/resources/textures/first_sight.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "common/byte_order.h"
#include "kestrane/src/device/options.h"
#include "platform/files.h"
#include "qor/filesystem.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/texture_format.h"
#include "qorlith-sdk/src/graphics/texture_tiling.h"

namespace kestrane {
namespace {

using namespace qor::graphics;

// A video has a new hash for every frame.
constexpr size_t kMaxSeenHashes = 100000;

using FourCc = std::array<char, 4>;

struct DdsPixelFormat {
  static constexpr uint32_t kRgbWithAlpha = 0x41;
  static constexpr uint32_t kFourCc = 0x4;

  uint32_t size = 32;
  uint32_t flags = kFourCc;
  FourCc four_cc{};
  uint32_t bit_count = 0;
  std::array<uint32_t, 4> rgba_masks{};
};

// Dump copies this struct into the file byte for byte, so the order and width of the members are
// the file format. The defaults describe a single level, which is all that ReadBaseLevel delivers.
struct DdsHeader {
  static constexpr uint32_t kCapsSizeAndFormat = 0x1007;
  static constexpr uint32_t kPitch = 0x8;
  static constexpr uint32_t kLinearSize = 0x80000;
  static constexpr uint32_t kCapsTexture = 0x1000;

  FourCc magic = {'D', 'D', 'S', ' '};
  uint32_t size = 124;
  uint32_t flags;
  uint32_t height;
  uint32_t width;
  uint32_t pitch_or_linear_size;
  uint32_t depth = 0;
  uint32_t mip_count = 1;
  std::array<uint32_t, 11> reserved{};
  DdsPixelFormat pixel_format;
  uint32_t caps = kCapsTexture;
  std::array<uint32_t, 4> unused{};
};
// The magic takes 4 bytes and the header proper 124. Padding between members would shift the
// fields behind it.
static_assert(sizeof(DdsHeader) == 128);

std::optional<DdsPixelFormat> DdsFormatOf(xenos::TextureFormat format) {
  switch (format) {
    case xenos::TextureFormat::k_8_8_8_8:
      // Red is the lowest byte of each little-endian word, thus the first of the four in the file.
      return DdsPixelFormat{.flags = DdsPixelFormat::kRgbWithAlpha,
                            .bit_count = 32,
                            .rgba_masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}};
    case xenos::TextureFormat::k_DXT1:
      return DdsPixelFormat{.four_cc = {'D', 'X', 'T', '1'}};
    case xenos::TextureFormat::k_DXT2_3:
      return DdsPixelFormat{.four_cc = {'D', 'X', 'T', '3'}};
    case xenos::TextureFormat::k_DXT4_5:
      return DdsPixelFormat{.four_cc = {'D', 'X', 'T', '5'}};
    default:
      return std::nullopt;
  }
}

// The blocks of the base level, row by row and in host byte order.
std::vector<uint8_t> ReadBaseLevel(const Texture& texture, const uint8_t* physical_base) {
  const TextureKey& key = texture.key();
  const GuestFormatInfo& format = GuestFormatInfo::Get(key.format);
  const uint32_t block_bytes = format.BytesPerBlock();
  // Partial blocks at the edge count as whole ones: a width of 10 in blocks of 4 makes 3.
  const uint32_t width = DivideUp(key.Width(), format.block_width);
  const uint32_t height = DivideUp(key.Height(), format.block_height);
  const uint32_t row_pitch = texture.guest_layout().base.row_pitch;
  const MemoryRange range = texture.GuestRange(TexturePart::kBase);
  // The base of a small texture with packed mips does not start in the corner.
  texture_util::BlockOffset origin;
  if (key.packed_mips) {
    origin = texture_util::PackedLevelOffset(key.Width(), key.Height(), 1, key.format, 0)
                 .value_or(origin);
  }

  std::vector<uint8_t> blocks(size_t{width} * height * block_bytes);
  uint8_t* block = blocks.data();
  for (uint32_t y = origin.y; y < origin.y + height; ++y) {
    for (uint32_t x = origin.x; x < origin.x + width; ++x, block += block_bytes) {
      // The tiled offset wants the pitch in blocks, the linear one in bytes: a pitch of 256 bytes
      // is 32 blocks of 8 bytes.
      const uint32_t offset = key.tiled ? texture_util::TiledOffset2D(x, y, row_pitch / block_bytes,
                                                                      format.BytesPerBlockLog2())
                                        : y * row_pitch + x * block_bytes;
      // The loop header still advances `block`, so a block outside the guest range stays zero and
      // the ones after it keep their places.
      if (offset + block_bytes > range.length) continue;
      const uint8_t* guest = physical_base + range.start + offset;
      // The guest's byte order is undone word by word. The formats that Dump lets through have
      // blocks of 4, 8 or 16 bytes, so the words come out even.
      for (uint32_t at = 0; at < block_bytes; at += sizeof(uint32_t)) {
        const auto word = common::LoadLittle<uint32_t>(guest + at);
        common::StoreLittle(block + at, xenos::Swap(word, key.endian));
      }
    }
  }
  return blocks;
}

void Dump(const Texture& texture, uint64_t hash, const uint8_t* physical_base) {
  const TextureKey& key = texture.key();
  const std::optional<DdsPixelFormat> pixel_format = DdsFormatOf(key.format);
  if (!pixel_format || !key.IsSingle2D()) return;

  std::vector<uint8_t> file = ReadBaseLevel(texture, physical_base);
  // Only the uncompressed format has other flags than kFourCc. Its pitch is the data divided by
  // the rows: 64x32 at 4 bytes is 8192 bytes, or 256 a row. Compressed data states its total size
  // instead.
  const bool compressed = pixel_format->flags == DdsPixelFormat::kFourCc;
  const auto data_bytes = static_cast<uint32_t>(file.size());
  const auto header = std::bit_cast<std::array<uint8_t, sizeof(DdsHeader)>>(DdsHeader{
      .flags =
          DdsHeader::kCapsSizeAndFormat | (compressed ? DdsHeader::kLinearSize : DdsHeader::kPitch),
      .height = key.Height(),
      .width = key.Width(),
      .pitch_or_linear_size = compressed ? data_bytes : data_bytes / key.Height(),
      .pixel_format = *pixel_format});
  file.insert(file.begin(), header.begin(), header.end());

  // A dump that cannot be written is not worth a line for every texture.
  const platform::Path folder = qor::filesystem::GetExecutableFolder() / "texture_dump";
  const std::string name =
      fmt::format("{:016X} {} {}x{}.dds", hash, GuestFormatInfo::Get(key.format).name, key.Width(),
                  key.Height());
  (void)platform::CreateFolders(folder);
  (void)platform::WriteWholeFile(folder / platform::PathFromUtf8(name), file);
}

void Log(const TextureKey& key, uint64_t hash) {
  const bool cube = key.dimension == xenos::TextureDimension::kCube;
  // A depth of 1 is left out, so a plain texture reads 64x64 and one of depth 4 reads 64x64x4.
  const std::string depth = key.Depth() > 1 ? fmt::format("x{}", key.Depth()) : "";
  QOR_LOG_INFO("[kestrane] texture {:016X}: {} {}x{}{}, {} levels{}{}", hash,
               GuestFormatInfo::Get(key.format).name, key.Width(), key.Height(), depth,
               key.LevelCount(), key.Is3D() ? ", 3D" : "", cube ? ", cube" : "");
}

}  // namespace

void FirstSight(const Texture& texture, uint64_t base_hash, const uint8_t* physical_base) {
  static const bool log = cvars::kestrane_texture_log();
  static const bool dump = cvars::kestrane_texture_dump();
  // With both options off, no call ever takes the lock.
  if (!log && !dump) return;

  static std::mutex mutex;
  static std::unordered_set<uint64_t> seen;
  const std::lock_guard lock(mutex);
  // The size is tested before the insertion, so the set stops growing at the limit, and from then
  // on nothing more is reported. Textures with equal base hashes count as one, even if their keys
  // differ.
  if (seen.size() >= kMaxSeenHashes || !seen.insert(base_hash).second) return;
  if (dump) Dump(texture, base_hash, physical_base);
  if (log) Log(texture.key(), base_hash);
}

}  // namespace kestrane
