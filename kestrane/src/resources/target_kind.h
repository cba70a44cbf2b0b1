// What render targets and resolved textures have in common: the kinds that select their scale, and
// the rhythm at which unused ones are freed.

#pragma once

#include <cstdint>
#include <string_view>

namespace kestrane {

// A guest surface can have one host target of each kind.
enum class TargetKind : uint8_t {
  kNormal,
  kReduced,  // Of a view that is drawn small and upscaled.
  kShadow,   // A shadow map.
  kNative,   // Must stay at the game's own resolution.
};

// For the end of a texture's name: "", " reduced", " shadow" or " native".
std::string_view KindSuffix(TargetKind kind);

// Host pixels for each guest pixel.
struct Scale {
  float x = 1.0f;
  float y = 1.0f;

  // To the nearest pixel, and at least 1.
  uint32_t HostWidth(uint32_t guest_width) const;
  uint32_t HostHeight(uint32_t guest_height) const;

  bool operator==(const Scale&) const = default;
};

struct TargetScales {
  static TargetScales Uniform(Scale scale) { return {scale, scale, scale}; }
  Scale For(TargetKind kind) const;

  Scale normal;
  Scale reduced;
  Scale shadow;
};

// FreeUnused looks for unused textures on one frame in this many.
inline constexpr uint64_t kSweepInterval = 600;

struct FreedTextures {
  uint32_t count = 0;
  uint64_t bytes = 0;
};

}  // namespace kestrane
