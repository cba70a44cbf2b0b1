/*
 * Draws textures from formulas and packs them into compressed archives for a disc. Draw calls a
 * shading function for each texel centre, and HighwayTextures pairs the pictures with keys and
 * storage layouts that between them vary the format, tiling, endian mode and swizzle.
 * HighwayArchives then splits the list into three dictionaries: the surface, the gem highlight and
 * the rest. AddHighwayArchives puts the resulting files on the disc. The split takes the surface
 * by its place and the highlight by its key, so both must stay as they are in the list.
 */
#include "standin/authoring/highway/highway_archives.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace authoring {
namespace {

constexpr uint32_t kSurfaceKey = 0xABD315A3;
constexpr uint32_t kRailsKey = 0x7F2DACD6;
constexpr uint32_t kStringsKey = 0x2ED9AC77;
constexpr uint32_t kBeatLinesKey = 0x12871CA5;
constexpr uint32_t kFretButtonsKey = 0x452CB6D1;
constexpr uint32_t kGemFaceKey = 0x7BA886B7;
constexpr uint32_t kGemBaseKey = 0xF09A29E8;
constexpr uint32_t kGemHighlightKey = 0x173D5AFF;
constexpr uint32_t kSustainTrailKey = 0xF03CA939;

// Chunks out of order and across file boundaries.
constexpr size_t kChunkSize = 8 * 1024;

using Shader = std::function<std::array<double, 4>(double u, double v)>;

// Clamps after rounding, so a shade may overshoot: 1.05 becomes 268 and is stored as 255.
uint8_t ToByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value * 255), 0L, 255L));
}

// u and v run 0..1 over texel centres.
Rgba8Image Draw(int width, int height, const Shader& shade) {
  Rgba8Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Half a texel is added, so in a picture 16 wide u runs from 0.03125 to 0.96875 and does not
      // reach 0 or 1.
      const auto rgba = shade((x + 0.5) / width, (y + 0.5) / height);
      for (int c = 0; c < 4; ++c) image.pixels[(size_t(y) * width + x) * 4 + c] = ToByte(rgba[c]);
    }
  }
  return image;
}

// Goes from 0 at `edge0` to 1 at `edge1`. The edges may be given in falling order, which makes an
// inside test: Smooth(0.40, 0.37, r) is 1 up to 0.37 and 0 from 0.40. They must differ, because
// their difference is the divisor.
double Smooth(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Dark boards with grain, a lighter seam every quarter of the length and a ring in the middle.
std::array<double, 4> Surface(double u, double v) {
  const double grain = 0.5 + 0.5 * std::sin(v * 220 + std::sin(u * 31) * 3);
  const double seam = Smooth(0.012, 0.0, std::abs(std::fmod(v * 4, 1.0) - 0.5) - 0.488);
  // Halving v stretches the ring: it reaches 0.16 of the width to either side of the middle, but
  // 0.32 of the height.
  const double dx = (u - 0.5) * 1.0, dy = (v - 0.5) * 0.5;
  const double ring = Smooth(0.012, 0.0, std::abs(std::hypot(dx, dy) - 0.16));
  const double base = 0.10 + 0.04 * grain + 0.10 * seam + 0.14 * ring;
  return {base * 0.95, base * 0.9, base * 1.15, 1};
}

std::array<double, 4> Rail(double u, double) {
  // Brightest at u = 0.35, where the blue value passes 1 and is clamped by ToByte.
  const double shine = 0.55 + 0.45 * std::cos((u - 0.35) * 5);
  return {shine, shine, shine * 1.05, 1};
}

std::array<double, 4> String(double u, double) {
  // The same value goes to all four channels because the texture's layout stores only the first.
  const double core = std::exp(-std::pow((u - 0.5) * 5, 2));
  return {core, core, core, core};
}

std::array<double, 4> BeatLine(double, double v) {
  const double line = std::exp(-std::pow((v - 0.5) * 4, 2));
  return {1, 1, 1, line};
}

// A ring with a dark well, inside a transparent margin.
std::array<double, 4> FretButton(double u, double v) {
  const double r = std::hypot(u - 0.5, v - 0.5);
  const double outer = Smooth(0.40, 0.37, r);
  // The well is a quarter grey up to 0.27 from the centre and brightens to white by 0.30, inside
  // the edge that starts to fade at 0.37.
  const double rim = Smooth(0.27, 0.30, r);
  const double grey = 0.25 + 0.75 * rim;
  return {grey, grey, grey, outer};
}

std::array<double, 4> GemBase(double u, double v) {
  // The factor on v flattens the circle: the body ends 0.47 from the centre across, but about 0.29
  // up and down.
  const double r = std::hypot((u - 0.5) * 1.0, (v - 0.5) * 1.6);
  const double body = Smooth(0.47, 0.44, r);
  const double shade = 0.75 + 0.25 * (1 - v);
  return {shade, shade, shade, body};
}

std::array<double, 4> GemFace(double u, double v) {
  const double r = std::hypot((u - 0.5) * 1.0, (v - 0.42) * 1.9);
  const double cap = Smooth(0.26, 0.22, r);
  return {1, 1, 1, cap * 0.9};
}

std::array<double, 4> GemHighlight(double u, double v) {
  const double r = std::hypot(u - 0.4, v - 0.35);
  // Fades out at 0.35, which is the centre's distance from the top edge, so the spot is not cut
  // off there.
  const double spot = Smooth(0.35, 0.05, r);
  return {1, 1, 1, spot};
}

std::array<double, 4> SustainTrail(double u, double) {
  // The core is about 0.1 at the sides, so alpha falls to roughly 0.42 there and not to zero.
  const double core = std::exp(-std::pow((u - 0.5) * 3, 2));
  return {1, 1, 1, 0.35 + 0.65 * core};
}

}  // namespace

std::vector<DictionaryTexture> HighwayTextures() {
  using enum TexelFormat;
  // Fields left out keep TextureLayout's defaults, including the swizzle 0x688, which selects
  // channels 0, 1, 2, 3 in order. A changed `channels` needs a matching `swizzle`: the rails store
  // A, B, G, R, so their selectors read 3, 2, 1, 0.
  return {
      {kSurfaceKey, Draw(256, 512, Surface), {.format = kDxt1, .tiled = true, .endian = 1}},
      {kRailsKey,
       Draw(16, 128, Rail),
       {.format = k8888, .endian = 2, .channels = {3, 2, 1, 0}, .swizzle = 3 | 2 << 3 | 1 << 6}},
      // One grey byte for colour and alpha alike: the swizzle copies it to all four.
      {kStringsKey, Draw(16, 64, String), {.format = k8, .channels = {0}, .swizzle = 0}},
      {kBeatLinesKey, Draw(128, 16, BeatLine), {.format = k8888, .tiled = true}},
      {kFretButtonsKey, Draw(64, 64, FretButton), {.format = kDxt5, .tiled = true, .endian = 1}},
      {kGemFaceKey, Draw(64, 64, GemFace), {.format = kDxt3, .endian = 1}},
      {kGemBaseKey, Draw(64, 64, GemBase), {.format = kDxt5, .tiled = true, .endian = 1}},
      // Grey and alpha in two bytes; R, G and B all read the grey.
      {kGemHighlightKey,
       Draw(32, 32, GemHighlight),
       {.format = k88, .endian = 1, .channels = {0, 3}, .swizzle = 0 | 0 << 3 | 0 << 6 | 1 << 9}},
      {kSustainTrailKey, Draw(16, 16, SustainTrail), {.format = k8888, .endian = 3}},
  };
}

HighwayArchiveFiles HighwayArchives() {
  std::vector<DictionaryTexture> textures = HighwayTextures();
  // Copied before the erase, which shifts the later textures down. The highlight below is copied
  // first for the same reason.
  const DictionaryTexture surface = textures.front();
  textures.erase(textures.begin());
  const auto highlight = std::ranges::find(textures, kGemHighlightKey, &DictionaryTexture::key);
  const DictionaryTexture extra = *highlight;
  textures.erase(highlight);

  const std::vector<ArchiveFile> zones = {{kZonesDictionaryKey, TextureDictionary(textures)}};
  // The same `tail` goes to DecodedArchive, which writes its table entry into the first part, and
  // to ArchiveTail, which writes its bytes into the second.
  const std::vector<ArchiveFile> tail = {{kExtraDictionaryKey, TextureDictionary({&extra, 1})}};
  const std::vector<ArchiveFile> highway = {
      {kHighwayDictionaryKey, TextureDictionary({&surface, 1})}};
  return {.zones_pak = ChunkedFile(DecodedArchive(zones, tail), kChunkSize),
          .zones_pab = ChunkedFile(ArchiveTail(tail), kChunkSize),
          .highway_pak = ZlibFile(DecodedArchive(highway))};
}

void AddHighwayArchives(DiscWriter& disc) {
  HighwayArchiveFiles files = HighwayArchives();
  disc.AddFile("data/compressed/ZONES/z_in_game.pak.xen", std::move(files.zones_pak));
  disc.AddFile("data/compressed/ZONES/z_in_game.pab.xen", std::move(files.zones_pab));
  disc.AddFile("data/compressed/PAK/highway_skulllogo.pak.xen", std::move(files.highway_pak));
}

}  // namespace authoring
