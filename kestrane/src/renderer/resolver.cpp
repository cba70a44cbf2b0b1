/*
 * Copies what the game has drawn in a render target into the host texture kept for the
 * destination, then makes the clears that the command asks for. ExecuteResolve fills a Source with
 * the surface, its target and the area; Copy turns that area into guest rectangles, then host
 * rectangles, and blits; ClearAfterCopy works on the same Source. Copy may switch the Source to
 * another target at the same EDRAM, and the clear then follows it. Sizes stay in guest pixels
 * until HostRects applies the scale of each side.
 */
#include "kestrane/src/renderer/resolver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "kestrane/src/renderer/rectangles.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane::renderer {
namespace {

namespace reg = qor::graphics::reg;
using Kind = Blitter::Kind;

// The two sides of one copy. CutToSmaller trims at the right and the bottom and leaves the origins
// alone: 640x360 against 640x352 makes both 640x352.
struct CopyRects {
  gpu::Rect source;
  gpu::Rect dest;

  void CutToSmaller() {
    source.width = dest.width = std::min(source.width, dest.width);
    source.height = dest.height = std::min(source.height, dest.height);
  }
};

// An origin outside the image, on either side, leaves nothing.
gpu::Rect FitFrom(GuestPoint origin, const gpu::Rect& size, uint32_t width, uint32_t height) {
  // Clamped before the cast, while the numbers are still unsigned. An origin of -8 arrives as
  // 4294967288 and becomes 1280 in an image 1280 wide, where Clip finds nothing left; cast first,
  // it would be a small negative number and keep part of the rectangle.
  const auto x = static_cast<int32_t>(std::min(origin.x, width));
  const auto y = static_cast<int32_t>(std::min(origin.y, height));
  return Clip({x, y, size.width, size.height}, width, height);
}

// As much of `area` as both sides have, in guest pixels.
CopyRects GuestRects(const gpu::Rect& area, const RenderTarget& source, GuestPoint dest_origin,
                     const ResolveKey& dest) {
  const GuestPoint origin{static_cast<uint32_t>(area.x), static_cast<uint32_t>(area.y)};
  CopyRects rects{FitFrom(origin, area, source.guest_width, source.guest_height),
                  FitFrom(dest_origin, area, dest.width, dest.height)};
  // What one side lost the other must lose too. An area of 1280x256 at y 512 in a 1280x720 target
  // keeps 208 rows, so the destination rectangle is cut to 208 rows as well.
  rects.CutToSmaller();
  return rects;
}

// Each side is scaled by its own factor, so the sizes may part here: 640x360 guest pixels from a
// target at scale 2 into a texture at scale 1 give 1280x720 and 640x360.
CopyRects HostRects(const CopyRects& guest, const RenderTarget& source,
                    const ResolvedTexture& dest) {
  return {Clip(ScaleRect(guest.source, source.scale), source.host_width, source.host_height),
          Clip(ScaleRect(guest.dest, dest.scale), dest.host_width, dest.host_height)};
}

Kind CopyKind(const RenderTarget& source, bool scaled) {
  // Scaling decides before the sample count does. Copy has already refused a scaled copy of a
  // multisampled target, so the two never meet here.
  if (scaled) return source.is_depth ? Kind::kDepthScaled : Kind::kBox;
  if (source.sample_count > 1) return source.is_depth ? Kind::kDepthMsaa : Kind::kColorMsaa;
  return source.is_depth ? Kind::kDepth : Kind::kColor;
}

bool IsFloat7e3(const GuestSurface& surface) {
  // The word is decoded as a color register even for a depth surface; the is_depth test below then
  // discards the result.
  const xenos::ColorTargetFormat format = std::bit_cast<reg::ColorInfo>(surface.info).format;
  return !surface.is_depth &&
         (format == xenos::ColorTargetFormat::k_2_10_10_10_FLOAT ||
          format == xenos::ColorTargetFormat::k_2_10_10_10_FLOAT_AS_16_16_16_16);
}

}  // namespace

void Resolver::ExecuteResolve(const Command& command) {
  Source source;
  source.surface = edram_.WithTiledArea(command.surfaces[0]);
  // First: a view that ends here is scaled up into the targets that the copy reads.
  const MainView::ResolveTests tests = main_view_.TestResolve(command, source.surface);
  // May be null. The pass then has size 0 and Copy returns false, but the clears still run, as a
  // depth clear can look up a target of its own.
  source.target = edram_.TargetFor(source.surface, TargetUse::kLookUp);
  source.area = command.src_rect ? ToRect(*command.src_rect)
                                 : WholeRect(source.surface.width, source.surface.height);
  core_.pass_timer.Switch({.kind = PassKind::kResolve,
                           .width = source.target ? source.target->host_width : 0,
                           .height = source.target ? source.target->host_height : 0});
  ++(Copy(command, source, tests.aa_by_scaling) ? core_.counts.resolves
                                                 : core_.counts.resolves_skipped);
  // After the copy, which has to read the picture before it is cleared. A skipped copy does not
  // cancel the clears.
  ClearAfterCopy(command, source);
  main_view_.PauseView(tests.pause);
}

void Resolver::ExecuteEndTiling(const Command& command) {
  if (command.dest_texture) {
    if (!std::exchange(logged_end_tiling_, true)) {
      QOR_LOG_INFO(
          "[kestrane] EndTiling resolves the tiles into its destination: one copy of the tiled "
          "area (D167)");
    }
    ExecuteResolve(command);
  }
  // Last, because ExecuteResolve still asks the EDRAM for the tiled area.
  edram_.EndTiling();
}

bool Resolver::Copy(const Command& command, Source& source, bool aa_by_scaling) {
  if (!source.target || !command.dest_texture || command.dest_level != 0) return false;
  // Before TakeAliasedSource, so that it is the surface's own target that receives the color.
  if (source.surface.is_depth) edram_.CarryColorIntoDepth(source.surface, *source.target);

  const GuestTexture texture(*command.dest_texture);
  ResolvedTexture* dest = DestinationFor(texture, *source.target);
  gpu::TextureView* dest_view = dest ? dest->LevelView(command.dest_slice) : nullptr;
  if (!dest_view) return false;

  CopyRects guest = GuestRects(source.area, *source.target,
                               command.dest_point.value_or(GuestPoint{}), dest->guest);
  const bool aliased = TakeAliasedSource(command, source, guest.source);
  // Bound only now, since the call above may have replaced source.target, along with guest.source.
  const RenderTarget& target = *source.target;
  // An alias always counts as scaled, as its rectangle is in samples rather than in the
  // destination's pixels. So does a reduced target that goes into a texture of another kind, even
  // at equal scales.
  const bool scaled =
      aliased || target.scale != dest->scale ||
      (target.kind == TargetKind::kReduced && dest->guest.kind != TargetKind::kReduced);
  // CopyKind has no kind that both scales and resolves samples, so such a copy is refused.
  if (scaled && target.sample_count > 1) return false;
  CopyRects host = HostRects(guest, target, *dest);
  // An unscaled copy goes pixel by pixel and needs equal sizes, which clipping to two different
  // host images may have upset. A scaled copy keeps its two sizes, since their ratio is the
  // scaling.
  if (!scaled) host.CutToSmaller();

  core_.Blit(target.shader_view, CopyKind(target, scaled), host.source, dest_view, host.dest,
             BlitOptions(command, source));
  if (!scaled && WantsPackedCopy(target, *dest)) {
    // This copy is an extra: without a packed view the plain copy above stands, and the resolve
    // still counts as made.
    if (auto* packed = dest->PackedLevelView(core_.device->render_device(), command.dest_slice)) {
      core_.Blit(target.shader_view, Kind::kDepthStencilPacked, host.source, packed, host.dest,
                 {.stencil = target.stencil_view, .float24_depth = target.float_depth});
      dest->has_packed_copy = true;
    }
  }

  const auto level = texture.BaseLevel(texture.Layers());
  core_.resolved_textures.NoteResolve(*dest, level ? level->level_data_extent : 0);
  main_view_.AfterSceneCopy(command, *dest, aa_by_scaling);
  return true;
}

ResolvedTexture* Resolver::DestinationFor(const GuestTexture& texture, const RenderTarget& source) {
  if (!texture.is_2d() && !texture.is_cube()) {
    if (!std::exchange(logged_dimension_, true)) {
      QOR_LOG_WARN("[kestrane] resolve to a texture of dimension {}: not supported yet",
                   static_cast<uint32_t>(texture.fetch().dimension));
    }
    return nullptr;
  }
  const auto [width, height] = texture.Size();
  // Only a view that the next frame takes up again is kept at its reduced size.
  const bool enlarged =
      source.kind == TargetKind::kReduced &&
      !(core_.settings.view_spans_two_frames && core_.settings.IsOutputSize(width, height));
  // The kind is part of the key. With a view that spans two frames and a 1280x720 output, a
  // reduced target resolved to 1280x720 stays reduced, while one resolved to 640x360 gets a
  // texture of the normal kind.
  return core_.resolved_textures.GetOrCreate(
      {.address = texture.PageKey(),
       .format = texture.fetch().format,
       .width = width,
       .height = height,
       .depth = texture.Layers(),
       .cube = texture.is_cube(),
       .kind = enlarged ? TargetKind::kNormal : source.kind});
}

// Games halve a picture by resolving its memory through a multisampled surface, whose samples are
// the picture's pixels. Switches `source` and `copied` over to that picture, if there is one.
bool Resolver::TakeAliasedSource(const Command& command, Source& source, gpu::Rect& copied) {
  const GuestSurface& surface = source.surface;
  const auto [alias, samples_x, samples_y] = core_.render_targets.FindResolveSource(surface);
  // An alias is taken only when its sequence is higher than that of the surface's own target; on a
  // tie the own target stays.
  if (!alias || alias->sequence <= source.target->sequence) return false;

  const Scale samples{static_cast<float>(samples_x), static_cast<float>(samples_y)};
  // With 2x2 samples, a 640x360 area of the surface becomes 1280x720 in the alias. The destination
  // rectangle stays at 640x360, and that halves the picture.
  copied = Clip(ScaleRect(copied, samples), alias->guest_width, alias->guest_height);
  source.target = alias;
  // The clear after the copy uses this area together with source.target, so both have to change to
  // the alias.
  source.area = copied;

  const bool depth = surface.is_depth;
  // The conditional yields the flag itself, so the exchange marks depth and color separately and
  // each is logged once.
  if (!std::exchange(depth ? logged_aliased_depth_ : logged_aliased_color_, true)) {
    QOR_LOG_INFO(
        "[kestrane] a {} resolve through a {}x{} surface with {}x MSAA reads the {}x{} target "
        "drawn at the same EDRAM (base {}): {} ({})",
        depth ? "depth" : "color", surface.width, surface.height, samples_x * samples_y,
        alias->guest_width, alias->guest_height, EdramBase(surface),
        depth ? "one sample of each pixel" : "its samples averaged", depth ? "D112" : "D95");
  }
  if (!depth && (command.call_flags & resolve_flags::kSampleMask) &&
      !std::exchange(logged_aliased_sample_, true)) {
    QOR_LOG_WARN(
        "[kestrane] a resolve of one sample through an aliased MSAA surface: averaged instead");
  }
  return true;
}

// Needs a target, and runs after a possible switch to an alias: the sample count is then the
// alias's, while the float format is still read from the game's surface.
Blitter::Options Resolver::BlitOptions(const Command& command, const Source& source) const {
  const auto dest_info = std::bit_cast<reg::CopyDestInfo>(command.copy_dest_info);
  const bool float_7e3 = IsFloat7e3(source.surface);
  const uint32_t samples =
      (command.call_flags & resolve_flags::kSampleMask) >> resolve_flags::kSampleShift;
  return {.samples = source.target->sample_count,
          .sample = samples ? std::countr_zero(samples) : -1,
          .swap_red_blue = dest_info.swap_red_blue != 0,
          .color_factor = std::ldexp(1.0f, dest_info.exp_bias),
          .guest_2_10_10_10_float = float_7e3,
          .alpha_2_bits = float_7e3 && !core_.settings.full_float_alpha};
}

// A paused view's depth comes back as words in the next frame, too soon to learn it from a read.
bool Resolver::WantsPackedCopy(const RenderTarget& source, const ResolvedTexture& dest) const {
  // Without a stencil view there is nothing to pack beside the depth, and cube textures get no
  // packed copy. Otherwise any one of the reasons below is enough.
  if (!source.stencil_view || dest.guest.cube) return false;
  return dest.read_as_packed || dest.guest.kind == TargetKind::kReduced ||
         (core_.settings.view_spans_two_frames &&
          core_.settings.IsOutputSize(dest.guest.width, dest.guest.height));
}

void Resolver::ClearAfterCopy(const Command& command, const Source& source) {
  const uint32_t flags = command.call_flags;
  if (command.clear_color && source.target && !source.target->is_depth &&
      !(flags & resolve_flags::kDepthSource)) {
    edram_.ClearColorTarget(*source.target, source.area, *command.clear_color);
  }
  if (!(flags & resolve_flags::kClearDepthStencil)) return;

  // A depth resolve clears the target that it copied from, which may be an alias. A color resolve
  // looks up the depth surface that the command carries.
  RenderTarget* depth =
      (flags & resolve_flags::kSourceMask) == resolve_flags::kDepthSource
          ? source.target
          : edram_.TargetFor(edram_.WithTiledArea(command.surfaces[kDepthSurface]),
                             TargetUse::kLookUp);
  // The lookup may find nothing, and an alias need not be a depth target; then no depth is
  // cleared.
  if (depth && depth->is_depth) {
    edram_.ClearDepthTarget(*depth, source.area, command.z, command.depth_clear_stencil);
  }
}

}  // namespace kestrane::renderer
