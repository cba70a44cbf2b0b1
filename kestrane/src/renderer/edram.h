// The console's embedded frame memory, as far as games rely on it. The host has a render target
// for each guest surface instead; this decides which one, clears it, and carries pixels over where
// a game reads one surface's memory through another.
//
// A pass that the game draws tile by tile is drawn once, into targets that cover all the tiles.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kestrane/src/renderer/core.h"

namespace kestrane::renderer {

enum class TargetUse : uint8_t {
  kLookUp,
  kDepthOnlyDraw,  // May make the surface a shadow map.
  kNotShadow,      // A draw with a colour target.
};

class Edram {
 public:
  struct ReducedTarget {
    GuestSurface surface;
    RenderTarget* target = nullptr;
  };

  explicit Edram(Core& core) : core_(core) {}

  void ExecuteBeginTiling(const Command& command);
  void EndTiling() { tiled_pass_.reset(); }
  bool tiling() const { return tiled_pass_.has_value(); }
  // During a tiled pass, enlarges a surface that holds a tile to the whole tiled area.
  GuestSurface WithTiledArea(GuestSurface surface) const;

  // For a surface that has been through WithTiledArea. Null when the host has no target for it.
  RenderTarget* TargetFor(const GuestSurface& surface, TargetUse use);
  // While on, surfaces of the output's size get their reduced targets, which are then listed.
  void SetOutputReduced(bool reduced) { output_reduced_ = reduced; }
  bool output_reduced() const { return output_reduced_; }
  std::vector<ReducedTarget>& reduced_targets() { return reduced_targets_; }

  // Every write to a target is stamped, to tell which of those that share memory is the newest.
  void Stamp(RenderTarget& target) { target.sequence = ++target_sequence_; }
  // Gives a depth target the words that a colour target has since written to the same memory.
  void CarryColorIntoDepth(const GuestSurface& surface, RenderTarget& depth);

  void ExecuteClear(const Command& command);
  // `area` is in guest pixels.
  void ClearColorTarget(RenderTarget& target, const gpu::Rect& area, const ClearColor& color);
  void ClearDepthTarget(RenderTarget& target, const gpu::Rect& area, std::optional<float> depth,
                        std::optional<uint8_t> stencil);

 private:
  struct TiledPass {
    GuestSize tile_size;
    GuestSize area;
  };

  TargetKind KindFor(const GuestSurface& surface, TargetUse use);
  bool IsScreenFraction(const GuestSurface& surface) const;
  bool IsShadowMap(const GuestSurface& surface, TargetUse use);
  gpu::Rect ClearArea(const Command& command, const RenderTarget& target) const;
  void ClearDepthSurface(const Command& command);
  RenderTarget* OtherCopyOfShadowMap(const GuestSurface& surface, const RenderTarget& target);
  bool FillableTarget(const RenderTarget& target);

  Core& core_;
  std::optional<TiledPass> tiled_pass_;
  GuestSize logged_area_;
  uint64_t target_sequence_ = 0;
  bool output_reduced_ = false;
  std::vector<ReducedTarget> reduced_targets_;

  bool logged_carried_resolve_ = false;
  bool logged_carried_words_ = false;
  bool logged_two_copies_ = false;
  bool logged_unfillable_ = false;
};

// The first of the surface's tiles.
uint32_t EdramBase(const GuestSurface& surface);
// Whether the command names a colour surface at all.
bool HasColorSurface(const Command& command);

}  // namespace kestrane::renderer
