/*
 * Finds the resolved texture behind a Present and draws it, fitted and centred, into a target.
 * FindFrontBuffer returns an empty FrontBuffer when there is nothing to show, and DrawFrontBuffer
 * turns that into black. The picture goes through the gamma ramp, then window scaling, with a
 * plain blit as the fallback.
 */
#include "kestrane/src/renderer/front_buffer.h"

#include "kestrane/src/device/options.h"
#include "kestrane/src/renderer/rectangles.h"

namespace kestrane::renderer {
namespace {

// In whole numbers, so that the side that fills the target never falls a pixel short of it.
gpu::Rect FitAndCentre(const gpu::Rect& picture, const gpu::Rect& target) {
  gpu::Rect fitted = target;
  // Compares the two shapes without dividing. 1280x720 into 1920x1200 gives 1536000 > 1382400, so
  // the width fills, the height becomes 1080 and y is 60.
  if (picture.width * target.height > target.width * picture.height) {
    fitted.height = picture.height * target.width / picture.width;
  } else {
    fitted.width = picture.width * target.height / picture.height;
  }
  fitted.x = (target.width - fitted.width) / 2;
  fitted.y = (target.height - fitted.height) / 2;
  return fitted;
}

}  // namespace

FrontBuffer FindFrontBuffer(ResolvedTextures& resolved_textures, const Command& present) {
  if (!present.dest_texture) return {};
  const GuestTexture texture(*present.dest_texture);
  ResolvedTexture* resolved = resolved_textures.Find(texture.PageKey());
  if (!resolved) return {};
  resolved->last_use_frame = resolved_textures.frame();
  return {resolved->plain_view, texture.fetch().format, texture.fetch().swizzle};
}

gpu::Rect DrawFrontBuffer(Core& core, const FrontBuffer& picture, gpu::TextureView& target) {
  constexpr gpu::Color kBlack = {0, 0, 0, 1};
  gpu::Context& context = core.device->context();
  const gpu::Rect whole = WholeRect(target.width(), target.height());
  if (!picture.view) {
    context.ClearColor(&target, kBlack);
    return whole;
  }

  const gpu::Rect source = WholeRect(picture.view->width(), picture.view->height());
  const DisplayGamma::Picture guest = {picture.view.get(), picture.format, picture.swizzle};
  // One pass cannot change the size, so both must match. If it is refused, the longer way below
  // draws the picture.
  if (source == whole && !core.window_scaling.enabled() && cvars::kestrane_present_one_pass() &&
      core.gamma.ApplyToTarget(context, core.blitter, guest, &target)) {
    return whole;
  }

  // The gamma pass applies the swizzle too.
  gpu::TextureView* corrected = core.gamma.ApplyToTexture(context, core.blitter, guest);
  const gpu::Rect placed = FitAndCentre(source, whole);
  // Needed only where bars will show; otherwise the picture covers the whole target.
  if (placed != whole) context.ClearColor(&target, kBlack);
  if (corrected && core.window_scaling.Apply(context, core.blitter, corrected, picture.view->width(),
                                             picture.view->height(), &target, placed)) {
    return placed;
  }
  // Without a corrected picture the guest's own is drawn, and the swizzle is still due; on a
  // corrected one it would be applied twice.
  core.blitter.Blit(context, corrected ? corrected : guest.view, Blitter::Kind::kScaled, source,
                    &target, placed,
                    {.swizzle = corrected ? Blitter::kIdentitySwizzle : guest.swizzle});
  return placed;
}

bool EnsureFrameImage(Device& device, gpu::Ref<gpu::Texture>& image) {
  const gpu::SwapChain& swap_chain = *device.swap_chain();
  // A failed creation leaves `image` null, so the next call tries again.
  if (!image || image->width() != swap_chain.width() || image->height() != swap_chain.height()) {
    image = device.render_device().CreateTexture({
        .name = "Kestrane frame image",
        .format = swap_chain.format(),
        .width = swap_chain.width(),
        .height = swap_chain.height(),
        .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget,
    });
  }
  return static_cast<bool>(image);
}

}  // namespace kestrane::renderer
