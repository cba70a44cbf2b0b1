/*
 * Hands a blit to the record queue, then makes the draw path forget its bound state.
 */
#include "kestrane/src/renderer/core.h"

namespace kestrane::renderer {

void Core::Blit(gpu::TextureView* source, Blitter::Kind kind, const gpu::Rect& source_rect,
                gpu::TextureView* target, const gpu::Rect& target_rect,
                const Blitter::Options& options) {
  // The rectangles and options are captured by copy, so the lambda holds no reference to the
  // caller's.
  queue().Run(
      [=, this, source = gpu::Ref(source), target = gpu::Ref(target)](gpu::Context& context) {
        blitter.Blit(context, source.get(), kind, source_rect, target.get(), target_rect, options);
      });
  ForgetBoundState();
}

}  // namespace kestrane::renderer
