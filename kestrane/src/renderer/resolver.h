// Executes the game's resolves: a copy from a render target into the host texture that stands for
// the destination, then the clears that the resolve asks for.
#pragma once

#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/edram.h"
#include "kestrane/src/renderer/guest_texture.h"
#include "kestrane/src/renderer/main_view.h"

namespace kestrane::renderer {

class Resolver {
 public:
  Resolver(Core& core, Edram& edram, MainView& main_view)
      : core_(core), edram_(edram), main_view_(main_view) {}

  void ExecuteResolve(const Command& command);
  // Resolves the tiled area, if the command names a destination, and ends the pass.
  void ExecuteEndTiling(const Command& command);

 private:
  // What is copied, and afterwards cleared.
  struct Source {
    GuestSurface surface;
    RenderTarget* target = nullptr;
    gpu::Rect area;  // In the target's guest pixels.
  };

  // False when the copy cannot be made.
  // `aa_by_scaling`: the view that ended here was antialiased before its scaling.
  bool Copy(const Command& command, Source& source, bool aa_by_scaling);
  ResolvedTexture* DestinationFor(const GuestTexture& texture, const RenderTarget& source);
  bool TakeAliasedSource(const Command& command, Source& source, gpu::Rect& copied);
  Blitter::Options BlitOptions(const Command& command, const Source& source) const;
  bool WantsPackedCopy(const RenderTarget& source, const ResolvedTexture& dest) const;
  void ClearAfterCopy(const Command& command, const Source& source);

  Core& core_;
  Edram& edram_;
  MainView& main_view_;

  bool logged_end_tiling_ = false;
  bool logged_dimension_ = false;
  bool logged_aliased_color_ = false;
  bool logged_aliased_depth_ = false;
  bool logged_aliased_sample_ = false;
};

}  // namespace kestrane::renderer
