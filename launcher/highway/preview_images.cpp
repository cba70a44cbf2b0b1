/*
 * Loads whole archives into memory, finds a texture dictionary in each as a view into those bytes,
 * and decodes one image per keyed slot. The surface comes from the highway dictionary; a zones
 * texture that its own dictionary does not yield is looked for in the other dictionaries of the
 * zones archive.
 */
#include "launcher/highway/preview_images.h"

#include <optional>
#include <span>
#include <vector>

#include "common/byte_reader.h"
#include "launcher/highway/game_archive.h"
#include "launcher/highway/texture_dictionary.h"

namespace launcher::highway {
namespace {

using platform::Image;
using Bytes = std::span<const uint8_t>;

std::optional<Bytes> FileOf(Bytes archive, uint32_t key) {
  const auto file = FindPakEntry(archive, key);
  if (!file) return std::nullopt;
  return archive.subspan(file->offset, file->size);
}

// A texture that its own dictionary lacks may be kept by another dictionary of the archive.
Image DecodeFromAnyDictionary(Bytes archive, uint32_t key) {
  Image found;
  ForEachPakEntry(archive, [&](uint32_t, const PakEntry& file) {
    const Bytes data = archive.subspan(file.offset, file.size);
    const common::ByteReader reader(data);
    // The size test keeps entries shorter than a dictionary header from being tried at all.
    if (data.size() < 16 || reader.BigU32(0) != kTextureDictionaryMagic) return false;
    // Each dictionary tried overwrites `found`, so when none has the key the result is the last
    // failed decode, which is an empty image.
    found = DecodeDictionaryTexture(data, key);
    return found.IsWhole();
  });
  return found;
}

void MakeOpaque(Image& image) {
  for (size_t alpha = 3; alpha < image.pixels.size(); alpha += 4) image.pixels[alpha] = 255;
}

}  // namespace

PreviewImages LoadHighwayPreviewImages(const platform::Path& zones_archive,
                                       const platform::Path& highway_archive) {
  PreviewImages result;
  const std::vector<uint8_t> zones = ReadPakWithPab(zones_archive);
  if (zones.empty()) return result;
  const auto zones_dictionary = FileOf(zones, kZonesDictionaryKey);

  // Declared outside the branch because `highway_dictionary` is only a view into these bytes and
  // is read in the loop below.
  std::vector<uint8_t> highway;
  std::optional<Bytes> highway_dictionary = zones_dictionary;
  if (!highway_archive.empty()) {
    highway = ReadPakWithPab(highway_archive);
    highway_dictionary = FileOf(highway, kHighwayDictionaryKey);
  }
  if (!zones_dictionary || !highway_dictionary) return result;

  result.found = true;
  for (size_t slot = 0; slot < kPreviewSlotCount; ++slot) {
    const uint32_t key = kHighwayPreviewKeys[slot];
    // Only nine keys are listed, so slots 9 to 18 hold 0 and are passed over without clearing
    // `found`.
    if (key == 0) continue;
    Image image;
    if (slot == kSurfaceSlot) {
      image = DecodeDictionaryTexture(*highway_dictionary, key);
      MakeOpaque(image);
    } else {
      image = DecodeDictionaryTexture(*zones_dictionary, key);
      if (!image.IsWhole()) image = DecodeFromAnyDictionary(zones, key);
    }
    if (!image.IsWhole()) result.found = false;
    result.images[slot] = std::move(image);
  }
  return result;
}

}  // namespace launcher::highway
