#pragma once

// The game's highway artwork as the sample disc holds it: textures drawn here, packed into the two
// archives that the launcher's highway preview reads. The zones archive is split into a chunked
// ".pak.xen" and ".pab.xen", and one of its textures lies in a second dictionary in the ".pab.xen"
// part; the highway archive is one zlib stream.

#include <cstdint>
#include <vector>

#include "standin/authoring/disc/disc_writer.h"
#include "standin/authoring/highway/archive_writer.h"

namespace authoring {

inline constexpr uint32_t kZonesDictionaryKey = 0xF3FB8221;
inline constexpr uint32_t kHighwayDictionaryKey = 0x29765306;
// The key of the zones archive's second dictionary, which holds only the gem highlight.
inline constexpr uint32_t kExtraDictionaryKey = 0x5EC0D0A1;

// The nine textures, in the preview's slot order (surface first), each with its key and layout.
std::vector<DictionaryTexture> HighwayTextures();

struct HighwayArchiveFiles {
  std::vector<uint8_t> zones_pak;
  std::vector<uint8_t> zones_pab;
  std::vector<uint8_t> highway_pak;
};
HighwayArchiveFiles HighwayArchives();

// Under data/compressed/ZONES and data/compressed/PAK.
void AddHighwayArchives(DiscWriter& disc);

}  // namespace authoring
