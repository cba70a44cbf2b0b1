#pragma once

// The game's own highway artwork for the preview: nine textures of two texture dictionaries, one
// in the zones archive and one in the highway archive, decoded to RGBA8. For the preview's loader
// thread; it reads only the two archives and their companions.

#include <array>
#include <cstdint>

#include "platform/images.h"
#include "platform/paths.h"

namespace launcher::highway {

inline constexpr const char* kZonesArchive = "data/compressed/ZONES/z_in_game.pak.xen";
inline constexpr const char* kHighwayArchive = "data/compressed/PAK/highway_skulllogo.pak.xen";
inline constexpr uint32_t kZonesDictionaryKey = 0xF3FB8221;
inline constexpr uint32_t kHighwayDictionaryKey = 0x29765306;

// What the preview draws with each slot. The slots past kSustainTrail stay empty.
enum PreviewSlot : size_t {
  kSurfaceSlot,  // From the highway archive; opaque.
  kRailsSlot,
  kStringsSlot,
  kBeatLinesSlot,    // Also the strike bar.
  kFretButtonsSlot,  // Tinted by lane colour.
  kGemFaceSlot,
  kGemBaseSlot,  // Tinted by lane colour.
  kGemHighlightSlot,
  kSustainTrailSlot,  // Tinted by lane colour.
  kPreviewSlotCount = 19,
};

// The texture key of each slot; 0 for none.
inline constexpr std::array<uint32_t, kPreviewSlotCount> kHighwayPreviewKeys = {
    0xABD315A3, 0x7F2DACD6, 0x2ED9AC77, 0x12871CA5, 0x452CB6D1,
    0x7BA886B7, 0xF09A29E8, 0x173D5AFF, 0xF03CA939};

struct PreviewImages {
  std::array<platform::Image, kPreviewSlotCount> images;
  bool found = false;  // Every keyed slot decoded; the slots that did are kept either way.
};

// An empty `highway_archive` takes the surface from the zones dictionary too.
PreviewImages LoadHighwayPreviewImages(const platform::Path& zones_archive,
                                       const platform::Path& highway_archive);

}  // namespace launcher::highway
