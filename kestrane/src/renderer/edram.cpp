/*
 * Finds the host target for a guest surface and keeps targets that share guest memory in step. A
 * surface is first widened to the tiled area, then given a kind by its size and use, and the kind
 * and the surface together select the target. Draws and clears take the same way, so both reach
 * the same target. The stamps order all writes, which lets a depth target notice colour written
 * later at its base. The set of shadow map keys lives in the core's render targets and is filled
 * here.
 */
#include "kestrane/src/renderer/edram.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>

#include "kestrane/src/renderer/rectangles.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane::renderer {
namespace {

namespace reg = qor::graphics::reg;

gpu::Rect GuestArea(const RenderTarget& target) {
  return WholeRect(target.guest_width, target.guest_height);
}

}  // namespace

// Depth surfaces are passed here too; their info word is read through the colour layout.
uint32_t EdramBase(const GuestSurface& surface) {
  return std::bit_cast<reg::ColorInfo>(surface.info).base;
}

// An address of 0 marks a slot that is not in use.
bool HasColorSurface(const Command& command) {
  return std::ranges::any_of(std::span(command.surfaces).first(kColorSurfaceCount),
                             [](const GuestSurface& surface) { return surface.address != 0; });
}

void Edram::ExecuteBeginTiling(const Command& command) {
  tiled_pass_ = {command.tile_size, command.tile_extent};
  // The pass is already recorded when this returns; only the message is held back until the area
  // changes.
  if (std::exchange(logged_area_, command.tile_extent) == command.tile_extent) return;
  QOR_LOG_INFO("[kestrane] a tiled pass of {} tiles: drawn once, into targets of {}x{}",
               command.tile_count, logged_area_.width, logged_area_.height);
}

// With tiles of 1280x256 and an area of 1280x720, a 1280x256 surface becomes 1280x720, while one
// of 320x180 is smaller than a tile and stays as it is. The maximum keeps a surface from
// shrinking.
GuestSurface Edram::WithTiledArea(GuestSurface surface) const {
  if (tiled_pass_ && surface.address != 0 && surface.width >= tiled_pass_->tile_size.width &&
      surface.height >= tiled_pass_->tile_size.height) {
    surface.width = std::max(surface.width, tiled_pass_->area.width);
    surface.height = std::max(surface.height, tiled_pass_->area.height);
  }
  return surface;
}

RenderTarget* Edram::TargetFor(const GuestSurface& surface, TargetUse use) {
  if (surface.address == 0) return nullptr;
  const TargetKind kind = KindFor(surface, use);
  RenderTarget* target = core_.render_targets.Get(surface, kind);
  // Listed once per target, however often it is looked up.
  if (target && kind == TargetKind::kReduced &&
      std::ranges::count(reduced_targets_, target, &ReducedTarget::target) == 0) {
    reduced_targets_.push_back({surface, target});
  }
  return target;
}

// The order of the tests matters. The output's size wins over everything, and a depth surface that
// is a fraction of the screen is never tested as a shadow map, even with native_fractions off.
TargetKind Edram::KindFor(const GuestSurface& surface, TargetUse use) {
  const Settings& settings = core_.settings;
  if (settings.IsOutputSize(surface.width, surface.height)) {
    return output_reduced_ ? TargetKind::kReduced : TargetKind::kNormal;
  }
  if (IsScreenFraction(surface)) {
    if (settings.native_fractions) return TargetKind::kNative;
  } else if (IsShadowMap(surface, use)) {
    return TargetKind::kShadow;
  }
  return settings.ScaleBelowOne() ? TargetKind::kNative : TargetKind::kNormal;
}

// The output divided by a whole number, rounded either way.
bool Edram::IsScreenFraction(const GuestSurface& surface) const {
  // Signed, because the differences below may be negative.
  const int64_t width = surface.width, height = surface.height;
  const GuestSize output = core_.settings.output;
  if (!core_.profile.reduced_screen_copies || width == 0 || height == 0 ||
      2 * width > output.width || 2 * height > output.height) {
    return false;
  }
  // The height gives the divisor, rounded to the nearest, and both sides must then fit it. For an
  // output of 1280x720, a 426x240 surface gives 3, and 426 * 3 = 1278 is less than 3 away from
  // 1280, so it fits. At 512x240 the width is off by 256 and does not. The half-size limit above
  // keeps the divisor at 2 or more.
  const int64_t divisor = (output.height + height / 2) / height;
  return std::abs(width * divisor - output.width) < divisor &&
         std::abs(height * divisor - output.height) < divisor;
}

// A surface becomes a shadow map through its first use without a colour target, be it a draw or a
// clear. After that a plain lookup finds it as one too, but a draw with a colour target still gets
// the ordinary target.
bool Edram::IsShadowMap(const GuestSurface& surface, TargetUse use) {
  if (!core_.settings.shadow_scale_active || !surface.is_depth || use == TargetUse::kNotShadow) {
    return false;
  }
  const RenderTargets::Key key = RenderTargets::KeyFor(surface);
  auto& shadow_maps = core_.render_targets.shadow_map_keys();
  if (shadow_maps.contains(key)) return true;
  if (use != TargetUse::kDepthOnlyDraw) return false;

  shadow_maps.insert(key);
  QOR_LOG_INFO(
      "[kestrane] shadow map: the {}x{} depth surface at EDRAM base {} (pitch {}), drawn with no "
      "color target, at the shadow scale {:.4f} (D92)",
      surface.width, surface.height, key.base, key.pitch, core_.settings.scales.shadow.x);
  return true;
}

void Edram::CarryColorIntoDepth(const GuestSurface& surface, RenderTarget& depth) {
  const RenderTarget* color = core_.render_targets.FindColorAt(surface, depth.kind, depth.sequence);
  if (!color) return;
  // Only what both targets cover, in guest pixels. Each side is scaled on its own, as the two may
  // differ in scale.
  gpu::Rect area = Clip(GuestArea(depth), color->guest_width, color->guest_height);

  // Games restore a depth buffer by drawing its resolve's words into a colour target. The resolve
  // itself has them at the host's precision.
  const ResolvedTexture* resolve = color->source_resolve_address
                                       ? core_.resolved_textures.Find(color->source_resolve_address)
                                       : nullptr;
  // The address alone is not enough: if something else has been resolved there since the colour
  // target was drawn, the sequences differ and the colour target's own words are used.
  const bool from_resolve =
      resolve && resolve->plain_view && resolve->resolve_sequence == color->source_resolve_sequence;
  if (from_resolve) {
    area = Clip(area, resolve->guest.width, resolve->guest.height);
    core_.Blit(resolve->plain_view, Blitter::Kind::kDepthToDepth, ScaleRect(area, resolve->scale),
               depth.target_view, ScaleRect(area, depth.scale));
  } else {
    core_.Blit(color->shader_view, Blitter::Kind::kPackedToDepth, ScaleRect(area, color->scale),
               depth.target_view, ScaleRect(area, depth.scale),
               {.float24_depth = depth.float_depth, .tile_scale = color->scale.x});
  }
  // Makes the depth newer than the colour target, so that the same words are not carried again.
  Stamp(depth);

  // Each of the two ways has its own flag, so each is logged once.
  if (std::exchange(from_resolve ? logged_carried_resolve_ : logged_carried_words_, true)) return;
  QOR_LOG_INFO(
      "[kestrane] the {}x{} depth at EDRAM base {} takes the words a {}x{} k_8_8_8_8 color target "
      "drawn at the same base wrote: {} (D113)",
      depth.guest_width, depth.guest_height, EdramBase(surface), color->guest_width,
      color->guest_height,
      from_resolve ? "the depth of the resolve those words were read from"
                   : "the words' depth, tile halves swapped");
}

void Edram::ExecuteClear(const Command& command) {
  core_.pass_timer.Switch({.kind = PassKind::kClears});
  // Unused slots need no test here, as TargetFor returns null for them.
  for (uint32_t slot = 0; slot < kColorSurfaceCount; ++slot) {
    RenderTarget* target = TargetFor(WithTiledArea(command.surfaces[slot]), TargetUse::kLookUp);
    if (target && command.clear_color) {
      ClearColorTarget(*target, ClearArea(command, *target), *command.clear_color);
    }
  }
  ClearDepthSurface(command);
  ++core_.counts.clears;
}

gpu::Rect Edram::ClearArea(const Command& command, const RenderTarget& target) const {
  // BeginTiling clears one tile's worth, which stands for all of them.
  const bool of_tiles = command.flag && tiling();
  return command.clear_rect && !of_tiles ? ToRect(*command.clear_rect) : GuestArea(target);
}

void Edram::ClearDepthSurface(const Command& command) {
  const GuestSurface surface = WithTiledArea(command.surfaces[kDepthSurface]);
  // A clear without a colour surface counts as depth-only use, so it can make the surface a shadow
  // map before the first draw into it.
  RenderTarget* target =
      TargetFor(surface, HasColorSurface(command) ? TargetUse::kLookUp : TargetUse::kDepthOnlyDraw);
  if (!target) return;

  // Left empty, either value means that this part of the target is to keep its contents.
  std::optional<float> depth;
  std::optional<uint8_t> stencil;
  if (command.call_flags & clear_flags::kDepth) depth = command.z;
  if (command.call_flags & clear_flags::kStencil) stencil = command.depth_clear_stencil;
  ClearDepthTarget(*target, ClearArea(command, *target), depth, stencil);

  // Later draws pick one copy or the other by whether they have a colour target, so a clear of
  // just one would leave old depth in the other.
  RenderTarget* other = OtherCopyOfShadowMap(surface, *target);
  if (!other) return;
  ClearDepthTarget(*other, ClearArea(command, *other), depth, stencil);
  if (std::exchange(logged_two_copies_, true)) return;
  QOR_LOG_INFO(
      "[kestrane] shadow map: the {}x{} depth surface at EDRAM base {} is also drawn into with a "
      "color target; its two host copies cleared together (D173)",
      surface.width, surface.height, EdramBase(surface));
}

// A shadow map that is also drawn into beside a colour target has a target at either scale.
RenderTarget* Edram::OtherCopyOfShadowMap(const GuestSurface& surface, const RenderTarget& target) {
  if (!core_.render_targets.shadow_map_keys().contains(RenderTargets::KeyFor(surface))) {
    return nullptr;
  }
  // The same choice as at the end of KindFor; the two must agree, or the other copy is not found.
  const TargetKind plain =
      core_.settings.ScaleBelowOne() ? TargetKind::kNative : TargetKind::kNormal;
  return core_.render_targets.Find(
      surface, target.kind == TargetKind::kShadow ? plain : TargetKind::kShadow);
}

void Edram::ClearColorTarget(RenderTarget& target, const gpu::Rect& area, const ClearColor& color) {
  const gpu::Rect clipped = Clip(area, target.guest_width, target.guest_height);
  // The queued work captures copies of this reference, the rectangle and the colour, and does not
  // touch the target itself.
  const gpu::Ref view(target.target_view);
  // The context's own clear takes no rectangle, so it serves only when the clipped area is the
  // whole target. A smaller area is filled by the blitter, and an empty one needs no work.
  if (clipped == GuestArea(target)) {
    core_.queue().Run([=](gpu::Context& context) { context.ClearColor(view.get(), color); });
  } else if (!clipped.empty() && FillableTarget(target)) {
    const gpu::Rect rect = ScaleRect(clipped, target.scale);
    core_.queue().Run([=, this](gpu::Context& context) {
      core_.blitter.FillColor(context, view.get(), rect, color);
    });
  }
  Stamp(target);
  core_.ForgetBoundState();
}

void Edram::ClearDepthTarget(RenderTarget& target, const gpu::Rect& area,
                             std::optional<float> depth, std::optional<uint8_t> stencil) {
  const gpu::Rect clipped = Clip(area, target.guest_width, target.guest_height);
  const gpu::Ref view(target.target_view);
  if (clipped == GuestArea(target)) {
    core_.queue().Run(
        [=](gpu::Context& context) { context.ClearDepthStencil(view.get(), depth, stencil); });
  } else if (!clipped.empty() && FillableTarget(target)) {
    const gpu::Rect rect = ScaleRect(clipped, target.scale);
    // The zeros only fill the arguments; the flags before them tell the blitter which parts to
    // write.
    core_.queue().Run([=, this](gpu::Context& context) {
      core_.blitter.FillDepthStencil(context, view.get(), rect, depth.has_value(),
                                     depth.value_or(0), stencil.has_value(), stencil.value_or(0));
    });
  }
  Stamp(target);
  core_.ForgetBoundState();
}

// Asked only for clears of part of a target; a whole clear works with any sample count. The
// warning comes once, not once per target.
bool Edram::FillableTarget(const RenderTarget& target) {
  if (target.sample_count == 1) return true;
  if (!std::exchange(logged_unfillable_, true)) {
    QOR_LOG_WARN(
        "[kestrane] a clear of part of a {}x{} target with {} samples was skipped: not supported",
        target.guest_width, target.guest_height, target.sample_count);
  }
  return false;
}

}  // namespace kestrane::renderer
