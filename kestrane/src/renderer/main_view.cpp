/*
 * Follows the game's 3D view through a frame and, where it ends, applies ambient occlusion and
 * brings it from the reduced size up to the output's. A view starts with a hook's command or, with
 * views_from_draws, with a draw whose report AfterDraw reads; its targets are remembered on the
 * way, and EndView works on them. In the second mode TestResolve ends the view at the upscale
 * resolve. A view can also pause in one frame and be taken up in the next. FrameBoundary decides
 * what carries over and clears the flags of the frame.
 */
#include "kestrane/src/renderer/main_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "qorlith-sdk/src/base/log.h"

namespace kestrane::renderer {
namespace {

// Copies of the view's surfaces before translucent draws, per view.
constexpr uint32_t kMostSurfaceCopies = 32;
// Paused frames in a row after which the pair is given up.
constexpr uint32_t kLongestPauseRun = 3;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
constexpr uint32_t kLoggedSecondFrameDraws = 3;
// Of VGT_DRAW_INITIATOR.
constexpr uint32_t kPrimitiveTypeMask = 0x3F;
constexpr uint32_t kIndexCountShift = 16;

// The guest's size decides, not the host's, so a target that is drawn reduced still counts as one
// of the output's size.
bool IsOutput(const Settings& settings, const RenderTarget* target) {
  return target && settings.IsOutputSize(target->guest_width, target->guest_height);
}

// Both can be sampled, are single-sampled and of one size.
bool Matching(const RenderTarget& color, const RenderTarget& depth) {
  return color.shader_view && depth.shader_view && color.sample_count == 1 &&
         depth.sample_count == 1 && color.host_width == depth.host_width &&
         color.host_height == depth.host_height;
}

Matrix ToMatrix(const std::array<float, 16>& values) {
  Matrix matrix;
  std::ranges::copy(values, matrix.begin());
  return matrix;
}

// The view-projection handed to the upscaler when no view hook gave one: it starts each frame
// without history unless the camera vote has a winner.
constexpr std::array<float, 16> kNoMatrix{};

gpu::Rect WholeOf(GuestSize size) {
  return {0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
}

}  // namespace

// The matrix is kept in either mode, since UpscaleScene passes it on, and a command without one
// leaves the last in place. in_view_ follows the command only when views come from the hook, and
// has to be set before UpdateReduced reads it.
void MainView::OnBeginView(const Command& command) {
  if (command.view_matrix) view_matrix_ = command.view_matrix;
  if (core_.settings.views_from_draws) return;
  in_view_ = command.view_matrix.has_value();
  color_target_ = depth_target_ = nullptr;
  UpdateReduced();
}

void MainView::OnEndView() {
  if (!core_.settings.views_from_draws) EndView();
}

bool MainView::ViewFeatures() const {
  const Settings& settings = core_.settings;
  return in_view_ && (settings.upscaler_on || settings.scene_scale_on || settings.ao_on ||
                      settings.mip_bias != 0);
}

void MainView::FillInputs(DrawInputs& inputs) const {
  const Settings& settings = core_.settings;
  // Asked for until the frame's view has started, and not again once done_ says that it was ended
  // or paused, so a later 3D scene in the same frame starts no second view.
  inputs.detect_view_start = !in_view_ && settings.views_from_draws && !done_;
  inputs.second_frame = second_frame_;
  inputs.ao_capture = settings.ao_on && settings.views_from_draws;
  if (settings.upscaler_on) {
    // A view found from the draws is jittered only if had_view_ says that an earlier frame reached
    // its upscale point. A hook's view needs no such proof and is jittered from its first frame.
    inputs.jitter = ViewFeatures() && (had_view_ || !settings.views_from_draws);
    inputs.resume = had_view_;
    inputs.jitter_offset = core_.upscaler.jitter();
  }
  inputs.motion_capture =
      settings.camera_vote ||
      (settings.views_from_draws &&
       (settings.mip_bias != 0 || settings.ao_on || settings.scene_scale_on));
  inputs.object_motion_on = settings.object_motion;
  inputs.keep_vertex_constants |= inputs.motion_capture || inputs.object_motion_on;
  inputs.mip_bias = ViewFeatures() ? settings.mip_bias : 0;
}

// Needs the jitter that FillInputs has set. One jittered draw sets the latch until FrameBoundary
// clears it, so draws after the view's end still know that the view was jittered. depth_surface_
// outlives the view for this comparison, while EndView drops the target pointers.
void MainView::FillLateJitter(const Command& command, DrawInputs& inputs) {
  jitter_latch_ = jitter_latch_ || inputs.jitter;
  inputs.jitter_after_upscale =
      core_.settings.jitter_after_upscale && ended_ && jitter_latch_ &&
      command.surfaces[kDepthSurface].address != 0 &&
      edram_.WithTiledArea(command.surfaces[kDepthSurface]).address == depth_surface_.address;
}

// Takes the copies that let ambient occlusion spare translucent draws, before the first draw that
// blends into the view's colour. Another is taken only after AfterDraw has marked the last as
// stale: opaque, blended, blended, opaque, blended makes two copies if the opaque draws alone
// write depth. Past kMostSurfaceCopies the last copy serves for the rest of the view.
void MainView::BeforeDraw(const DrawTargets& targets) {
  const Settings& settings = core_.settings;
  if (!settings.ao_on || !core_.ambient_occlusion.settings().spare_translucent || !in_view_ ||
      (ao_copied_ && !ao_copy_stale_) || ao_copies_ >= kMostSurfaceCopies || !color_target_ ||
      !depth_target_ || targets[0] != color_target_ || targets[kDepthSurface] != depth_target_ ||
      !Matching(*color_target_, *depth_target_) || !DrawBlendsIntoFirstTarget(core_.registers)) {
    return;
  }
  const std::shared_ptr<AmbientOcclusion::Targets> ao_targets =
      core_.ambient_occlusion.TargetsFor(color_target_->host_width, color_target_->host_height);
  if (!ao_targets) return;
  const bool force = !ao_copied_;
  core_.queue().Run([this, ao_targets, force, color = gpu::Ref(color_target_->shader_view),
                     depth = gpu::Ref(depth_target_->shader_view)](gpu::Context& context) {
    core_.ambient_occlusion.CopySurfaces(context, *ao_targets, color.get(), depth.get(), force);
  });
  core_.ForgetBoundState();
  ao_copied_ = true;
  ++ao_copies_;
  ao_copy_stale_ = false;
  ++statistics_.surface_copies;
}

void MainView::AfterDraw(const Command& command, const DrawTargets& targets) {
  DrawViewReport& report = core_.draw_path->view_report();
  if (ao_copied_ && in_view_ && targets[0] == color_target_ && report.draw_depth_write) {
    ao_copy_stale_ = true;
  }
  if (report.jittered_late) NoteLateJitter(report);
  const bool started = std::exchange(report.view_started, false);
  if (core_.settings.views_from_draws && started) {
    if (second_frame_ && !done_) {
      ++(report.draw_depth_write ? statistics_.second_frame_starts_writing
                                 : statistics_.second_frame_starts_testing);
    }
    StartView();
  } else {
    if (second_frame_ && !in_view_ && !done_ && IsOutput(core_.settings, targets[0]) &&
        targets[kDepthSurface] && report.draw_has_matrix) {
      CountSecondFrameDraw(report);
    }
    if (!ViewFeatures()) return;
  }
  RememberTargets(command, targets);
}

void MainView::CountSecondFrameDraw(const DrawViewReport& report) {
  ++statistics_.second_frame_draws;
  if (logged_second_frame_draws_ >= kLoggedSecondFrameDraws) return;
  ++logged_second_frame_draws_;
  const uint32_t initiator = core_.registers[qor::graphics::reg::VGT_DRAW_INITIATOR];
  QOR_LOG_INFO(
      "[kestrane] a second frame's 3D draw into the scene before its view (D159, not "
      "jittered): primitive {:#x}, {} vertices, depth test {}, depth write {}",
      initiator & kPrimitiveTypeMask, initiator >> kIndexCountShift, report.draw_depth_test,
      report.draw_depth_write);
}

void MainView::NoteLateJitter(const DrawViewReport& report) {
  ++statistics_.jittered_late;
  const uint32_t initiator = core_.registers[qor::graphics::reg::VGT_DRAW_INITIATOR];
  const uint32_t primitive = initiator & kPrimitiveTypeMask;
  if (primitive >= late_jitter_logged_.size() || late_jitter_logged_[primitive]) return;
  late_jitter_logged_[primitive] = true;
  QOR_LOG_INFO(
      "[kestrane] the first draw of primitive {:#x} given the view's jitter after the upscale "
      "point (D161): {} vertices, depth write {}",
      primitive, initiator >> kIndexCountShift, report.draw_depth_write);
}

void MainView::StartView() {
  in_view_ = true;
  ao_copied_ = ao_copy_stale_ = false;
  ao_copies_ = 0;
  color_target_ = depth_target_ = nullptr;
  UpdateReduced();
}

// The view's targets are those of its last draw into the output's size.
void MainView::RememberTargets(const Command& command, const DrawTargets& targets) {
  // A colour target of another size leaves the remembered one alone, while any bound depth target
  // replaces the depth. The surfaces are kept beside the pointers so that a target can be looked
  // up again, as UpscaleScene does, or after a pause.
  if (IsOutput(core_.settings, targets[0])) {
    color_target_ = targets[0];
    color_surface_ = edram_.WithTiledArea(command.surfaces[0]);
  }
  if (targets[kDepthSurface]) {
    depth_target_ = targets[kDepthSurface];
    depth_surface_ = edram_.WithTiledArea(command.surfaces[kDepthSurface]);
  }
}

MainView::ResolveTests MainView::TestResolve(const Command& command, const GuestSurface& source) {
  const Settings& settings = core_.settings;
  const Profile& profile = core_.profile;
  ResolveTests tests;
  if (source.address == 0 || source.is_depth ||
      !settings.IsOutputSize(source.width, source.height)) {
    return tests;
  }
  const bool at_upscale_site = command.call_site == profile.upscale_resolve;
  // The pause is tested first and excluded below: with upscale_resolve_caller 0 any caller passes,
  // and the first half would otherwise be ended as a whole view.
  tests.pause = settings.view_spans_two_frames && at_upscale_site &&
                command.caller_site == profile.view_pause_caller;
  const bool upscale_point =
      settings.views_from_draws && !tests.pause && at_upscale_site &&
      (profile.upscale_resolve_caller == 0 || profile.upscale_resolve_caller == command.caller_site);
  // The second frame has reached its upscale point without a view of its own, so the first frame's
  // is taken up: the colour is what is being resolved now, the depth is the surface that PauseView
  // kept. in_view_ is set only if both targets are found, and without it the view is not ended
  // here.
  if (upscale_point && second_frame_ && paused_pending_ && !in_view_ && !done_) {
    color_target_ = edram_.TargetFor(source, TargetUse::kLookUp);
    color_surface_ = source;
    depth_target_ = edram_.TargetFor(paused_depth_surface_, TargetUse::kLookUp);
    if (depth_target_) {
      edram_.CarryColorIntoDepth(paused_depth_surface_, *depth_target_);
      in_view_ = color_target_ != nullptr;
      if (in_view_) ++statistics_.taken_up;
    }
  }
  if (upscale_point && in_view_) {
    EndView();
    done_ = true;
    start_reduced_ = false;
    // Read after EndView, since ScaleUpView sets the flag in there. The exchange gives it to this
    // one resolve; AfterSceneCopy leaves out its own antialiasing when told of it.
    tests.aa_by_scaling = std::exchange(scaled_aa_done_, false);
    UpdateReduced();
  }
  return tests;
}

// Leaves the view without applying anything to it; that waits for the next frame's TestResolve.
// What that frame needs is saved before the fields it is read from are cleared. done_ stops
// FillInputs from asking for another view start in this frame, and paused_ tells FrameBoundary
// that the view goes on.
void MainView::PauseView(bool pause) {
  if (!pause) return;
  paused_reduced_ = core_.settings.view_reduced && start_reduced_;
  paused_pending_ = depth_target_ && color_target_ && in_view_;
  paused_depth_surface_ = depth_surface_;
  paused_ = true;
  in_view_ = false;
  color_target_ = depth_target_ = nullptr;
  done_ = true;
  start_reduced_ = false;
  UpdateReduced();
  // The rest of this frame is drawn at the render scale.
  CopyUpReducedTargets(nullptr);
  ++statistics_.pauses;
  if (core_.settings.frame_generation && !std::exchange(logged_split_generation_, true)) {
    QOR_LOG_WARN(
        "[kestrane] frame generation with the view over two frames (D159): the first frame of "
        "each pair has no view to give it, so FidelityFX starts again at every pair and generates "
        "no frame; turn the game's split off for frame generation");
  }
}

// The order matters. Ambient occlusion goes in at the view's own size, ahead of scaling, and reads
// ao_copied_, which is cleared only afterwards. UpscaleScene returns the target it has read, or
// null, and then ScaleUpView has its turn. CopyUpReducedTargets gets that target so as not to
// overwrite the finished picture with a plain blit. A second call for the same view returns at the
// first line.
void MainView::EndView() {
  if (!in_view_) return;
  in_view_ = false;
  ended_ = true;
  const PassTimer::Scope pass(core_.pass_timer, {.kind = PassKind::kUpscaler});
  ApplyAmbientOcclusion();
  ao_copied_ = ao_copy_stale_ = false;
  ao_copies_ = 0;
  RenderTarget* written = UpscaleScene();
  if (!written) written = ScaleUpView();
  UpdateReduced();
  CopyUpReducedTargets(written);
  color_target_ = depth_target_ = nullptr;
}

// With the hook, its matrix is read anew, and one that is no perspective gives nothing. With the
// draws, a report without a perspective falls back on the last one found, which may be an earlier
// view's, and that is counted.
std::optional<MainView::Camera> MainView::ViewCamera() {
  if (!core_.settings.views_from_draws) {
    Perspective perspective;
    if (view_matrix_ && ReadPerspective(ToMatrix(*view_matrix_), perspective)) {
      return Camera{perspective, {0, 1}};
    }
    return std::nullopt;
  }
  const DrawViewReport& report = core_.draw_path->view_report();
  if (report.perspective_found) {
    last_camera_ = Camera{report.perspective, report.perspective_depth_range};
    return last_camera_;
  }
  if (last_camera_) ++statistics_.last_camera;
  return last_camera_;
}

void MainView::ApplyAmbientOcclusion() {
  AmbientOcclusion& ao = core_.ambient_occlusion;
  if (!core_.settings.ao_on || !color_target_ || !depth_target_ || !color_target_->target_view ||
      !Matching(*color_target_, *depth_target_) || !core_.draw_path) {
    return;
  }
  const std::optional<Camera> camera = ViewCamera();
  if (!camera) {
    ++statistics_.without_camera;
    return;
  }
  const Perspective& p = camera->perspective;
  if (!std::exchange(logged_camera_, true)) {
    QOR_LOG_INFO(
        "[kestrane] ambient occlusion: the camera from {}: near {:.3f}, far {:.1f}, fields of "
        "view {:.1f} x {:.1f} degrees{}, depth range {:.2f}-{:.2f}; at {}x{} (D178)",
        core_.settings.views_from_draws ? "the view's draws" : "the view hook's matrix", p.near,
        p.far, 2 * std::atan(p.tan_half_x) * kDegreesPerRadian,
        2 * std::atan(p.tan_half_y) * kDegreesPerRadian, p.reversed_depth ? ", reversed depth" : "",
        camera->depth_range[0], camera->depth_range[1], color_target_->host_width,
        color_target_->host_height);
  }
  const std::shared_ptr<AmbientOcclusion::Targets> targets =
      ao.TargetsFor(color_target_->host_width, color_target_->host_height);
  if (!targets) return;

  const PassTimer::Scope pass(core_.pass_timer, {.kind = PassKind::kAmbientOcclusion});
  // `spare` and the frame number are fixed when the work is handed over: EndView clears ao_copied_
  // straight after this call, and ao_frame_ advances once per application.
  core_.queue().Run([this, targets, camera = *camera, frame = ao_frame_++, spare = ao_copied_,
                     temporal_upscaler = core_.settings.upscaler_on,
                     target = gpu::Ref(color_target_->target_view),
                     color = gpu::Ref(color_target_->shader_view),
                     depth = gpu::Ref(depth_target_->shader_view)](gpu::Context& context) {
    core_.ambient_occlusion.Apply(context, *targets, target.get(), color.get(), depth.get(),
                                  camera.perspective, camera.depth_range[0], camera.depth_range[1],
                                  frame, temporal_upscaler, spare);
  });
  core_.ForgetBoundState();
  ++statistics_.occluded;
  // Otherwise the view's application is the upscaler's or its own scaling's, counted there.
  if (!core_.settings.upscaler_on && !core_.settings.scene_scale_on) CountApplication();
}

// Nothing when voting is off; a Vote without a winner when it is on but undecided. The reset
// follows the reading of the winner and happens either way, so offers don't run on into the next
// view.
std::optional<MainView::Vote> MainView::EndVote() {
  if (!core_.settings.camera_vote || !core_.draw_path) return std::nullopt;
  CameraVote& camera_vote = core_.draw_path->camera_vote();
  Vote vote;
  Upscaler::Reprojection winner;
  if (camera_vote.Winner(winner, vote.votes, vote.offers)) vote.winner = winner;
  camera_vote.Reset();
  return vote;
}

void MainView::CountVote(const Vote& vote) {
  ++statistics_.vote_views;
  if (!vote.winner) return;
  ++statistics_.voted_views;
  statistics_.votes += vote.votes;
  statistics_.vote_offers += vote.offers;
}

RenderTarget* MainView::UpscaleScene() {
  const Settings& settings = core_.settings;
  if (!settings.upscaler_on) return nullptr;
  // With view_reduced on, a full-size target means that the reduction had not begun, as in the
  // first frame with a view found from the draws, and there is nothing to scale up. With it off,
  // the upscaler runs at the full size.
  const bool needs_scaling =
      !settings.view_reduced || (color_target_ && color_target_->kind == TargetKind::kReduced);
  if (!needs_scaling || !color_target_ || !depth_target_ || !depth_target_->shader_view ||
      core_.queries.open()) {
    // Drawn at the full size, the view is not the upscaler's, nor one of the vote's views; the
    // next view starts a vote of its own all the same.
    if (!needs_scaling) static_cast<void>(EndVote());
    return nullptr;
  }
  std::optional<Upscaler::Reprojection> vote;
  if (const std::optional<Vote> ended = EndVote()) {
    CountVote(*ended);
    vote = ended->winner;
  }
  // A reduced view is written to the normal target of the same surface, a full-size one back into
  // its own.
  RenderTarget* output = color_target_->kind == TargetKind::kReduced
                             ? core_.render_targets.Get(color_surface_, TargetKind::kNormal)
                             : color_target_;
  if (!output || !core_.draw_path) return nullptr;
  const DrawViewReport& report = core_.draw_path->view_report();
  std::array<float, 2> depth_range = report.jitter_depth_range;
  if (depth_range[0] == 0 && depth_range[1] == 0) depth_range = {0, 1};

  // Held until the function returns: Apply and the motion draws in its callback use the context
  // directly instead of through queued work.
  const RecordQueue::DirectSection direct(core_.queue());
  const bool applied = core_.upscaler.Apply(
      core_.device->context(), color_target_->texture.get(), depth_target_->texture.get(),
      depth_target_->shader_view, output->texture.get(), view_matrix_.value_or(kNoMatrix),
      depth_range[0], depth_range[1],
      [&](gpu::TextureView& motion) {
        const PassTimer::Scope motion_pass(core_.pass_timer, {.kind = PassKind::kMotionDraws});
        core_.draw_path->DrawKeptMotion(&motion, depth_target_->target_view, vote,
                                        settings.output);
      },
      vote ? &*vote : nullptr);
  core_.ForgetBoundState();
  if (!applied) return nullptr;
  core_.pass_timer.MarkHeavyFrame();
  CountApplication();
  if (settings.frame_generation) KeepFrameGenerationInputs(report);
  const double shift = core_.upscaler.reprojection_shift();
  if (shift >= 0) {
    ++statistics_.shift_count;
    statistics_.shift_sum += shift;
    statistics_.shift_max = std::max(statistics_.shift_max, shift);
  }
  return color_target_;
}

// The way up without the upscaler, for a single-sampled reduced target. Antialiasing, if on, runs
// first at the reduced size, and scaled_aa_done_ remembers it so that the scene isn't antialiased
// a second time after its resolve.
RenderTarget* MainView::ScaleUpView() {
  RenderTarget* reduced = color_target_;
  if (!core_.settings.scene_scale_on || !reduced || reduced->kind != TargetKind::kReduced ||
      reduced->sample_count != 1 || !reduced->shader_view || !reduced->target_view) {
    return nullptr;
  }
  RenderTarget* full = core_.render_targets.Get(color_surface_, TargetKind::kNormal);
  if (!full || !full->target_view || full->kind == TargetKind::kReduced) return nullptr;
  const bool antialias_first = core_.view_antialiasing.mode() != Antialiasing::kOff;
  ScaleView({.reduced = reduced->texture,
             .reduced_shader_view = reduced->shader_view,
             .reduced_target_view = reduced->target_view,
             .full_target_view = full->target_view,
             .reduced_size = {reduced->host_width, reduced->host_height},
             .full_size = {full->host_width, full->host_height},
             .antialias_first = antialias_first});
  ++statistics_.scaled;
  scaled_aa_done_ = antialias_first;
  CountApplication();
  return reduced;
}

void MainView::ScaleView(const ViewScaling& scaling) {
  core_.queue().Run([this, scaling](gpu::Context& context) {
    if (scaling.antialias_first) {
      core_.view_antialiasing.Apply(context, scaling.reduced.get(),
                                    scaling.reduced_target_view.get());
    }
    const auto [width, height] = scaling.reduced_size;
    if (!core_.view_scaling.Apply(context, core_.blitter, scaling.reduced_shader_view.get(), width,
                                  height, scaling.full_target_view.get(),
                                  WholeOf(scaling.full_size))) {
      core_.blitter.Blit(context, scaling.reduced_shader_view.get(), Blitter::Kind::kScaled,
                         WholeOf(scaling.reduced_size), scaling.full_target_view.get(),
                         WholeOf(scaling.full_size), {});
    }
  });
  core_.ForgetBoundState();
}

void MainView::CountApplication() {
  if (!core_.settings.view_spans_two_frames) return;
  ++(second_frame_ ? statistics_.in_pairs : statistics_.within_frame);
}

// Brings the reduced targets that are still listed up into their normal ones, then empties the
// list, so a later call finds just what was added since. `written` is the one that UpscaleScene or
// ScaleUpView has already brought up, which is only stamped; null means that there was none.
void MainView::CopyUpReducedTargets(const RenderTarget* written) {
  std::vector<Edram::ReducedTarget>& reduced = edram_.reduced_targets();
  if (reduced.empty()) return;
  // Copied in the order they were written, since targets can share memory.
  if (core_.settings.view_spans_two_frames) {
    std::ranges::stable_sort(reduced, {}, [](const Edram::ReducedTarget& entry) {
      return entry.target->sequence;
    });
  }
  for (const auto& [surface, target] : reduced) {
    RenderTarget* full = core_.render_targets.Get(surface, TargetKind::kNormal);
    if (!full) continue;
    if (target == written) {
      edram_.Stamp(*full);
      continue;
    }
    if (target->sample_count >= 2) continue;
    core_.Blit(target->shader_view,
               target->is_depth ? Blitter::Kind::kDepthToDepth : Blitter::Kind::kScaled,
               WholeOf({target->host_width, target->host_height}), full->target_view,
               WholeOf({full->host_width, full->host_height}));
    edram_.Stamp(*full);
    if (core_.settings.view_spans_two_frames) {
      full->source_resolve_address = target->source_resolve_address;
      full->source_resolve_sequence = target->source_resolve_sequence;
    }
  }
  reduced.clear();
  core_.ForgetBoundState();
}

// A view found from the draws has no view hook's matrix to give the camera: its first draw's
// holds it.
void MainView::KeepFrameGenerationInputs(const DrawViewReport& report) {
  const Upscaler::FrameGenerationInputs* inputs = core_.upscaler.frame_generation_inputs();
  if (!inputs) return;
  FrameGeneration::Inputs& kept = core_.frame_generation_inputs.emplace(*inputs);
  if (!core_.settings.views_from_draws) return;
  std::array<float, 16> row_vectors;
  for (size_t i = 0; i < row_vectors.size(); ++i) {
    // Transposes the camera: element 1 comes from 4, element 6 from 9, and the diagonal stays.
    row_vectors[i] = static_cast<float>(report.view_camera[(i % 4) * 4 + i / 4]);
  }
  if (ProjectionNearFarFov(row_vectors, kept.near_plane, kept.far_plane, kept.vertical_fov) &&
      !std::exchange(logged_generation_camera_, true)) {
    QOR_LOG_INFO(
        "[kestrane] frame generation: the camera from the view's first draw: near {:.3f}, far "
        "{:.1f}, vertical field of view {:.1f} degrees (D124)",
        kept.near_plane, kept.far_plane, kept.vertical_fov * kDegreesPerRadian);
  }
}

// Without the 2D layer's motion, frame generation tells the HUD from the scene by this copy.
void MainView::CopyHudless(const Command& command, ResolvedTexture& copied) {
  if (!core_.settings.frame_generation || core_.profile.overlay_motion || !command.scene_resolve ||
      command.dest_slice != 0 || !copied.texture || !copied.plain_view ||
      !core_.settings.IsOutputSize(copied.guest.width, copied.guest.height)) {
    return;
  }
  const gpu::Texture& scene = *copied.texture;
  gpu::Ref<gpu::Texture>& hudless = core_.hudless_scene;
  if (!hudless || hudless->width() != scene.width() || hudless->height() != scene.height() ||
      hudless->format() != scene.format()) {
    hudless = core_.device->render_device().CreateTexture(
        {.name = "Kestrane HUD-less scene",
         .format = scene.format(),
         .width = scene.width(),
         .height = scene.height(),
         .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget});
    if (!hudless) return;
  }
  const gpu::Rect whole = WholeOf({scene.width(), scene.height()});
  core_.Blit(copied.plain_view, Blitter::Kind::kColor, whole, hudless->TargetView(), whole);
  core_.hudless_captured = true;
}

void MainView::AfterSceneCopy(const Command& command, ResolvedTexture& copied,
                              bool aa_by_scaling) {
  CopyHudless(command, copied);
  // Set though nothing is antialiased here: under first_copy_only the frame's later copies must be
  // left alone too.
  if (aa_by_scaling) scene_aa_done_ = true;
  if (core_.scene_antialiasing.mode() == Antialiasing::kOff || aa_by_scaling ||
      !command.scene_resolve || command.dest_slice != 0 || !copied.texture ||
      !core_.settings.IsOutputSize(copied.guest.width, copied.guest.height)) {
    return;
  }
  Antialias(command, copied);
}

void MainView::Antialias(const Command& command, ResolvedTexture& copied) {
  const auto& mid_scene = core_.profile.mid_scene_callers;
  // A caller site of 0 is never taken for mid-scene. A copy left out here returns before
  // scene_aa_done_ is set, so it does not use up the one copy that first_copy_only allows.
  if (command.caller_site != 0 && std::ranges::count(mid_scene, command.caller_site) != 0) {
    ++statistics_.left_mid_scene;
    return;
  }
  if (core_.profile.first_copy_only && scene_aa_done_) {
    ++statistics_.left_after_first;
    return;
  }
  const PassTimer::Scope pass(core_.pass_timer, {.kind = PassKind::kAntialiasing});
  core_.queue().Run([this, texture = copied.texture,
                     target = gpu::Ref(copied.LevelView(0))](gpu::Context& context) {
    core_.scene_antialiasing.Apply(context, texture.get(), target.get());
  });
  core_.ForgetBoundState();
  scene_aa_done_ = true;
}

// Decides what the next frame starts with. After an ordinary frame that depends on whether it
// ended a view: had_view_ lets draws be jittered, and start_reduced_ reduces the targets from the
// first draw. After a paused frame the next is the pair's second, reduced if the paused one was,
// and had_view_ keeps its value.
void MainView::FrameBoundary() {
  CopyUpReducedTargets(nullptr);
  in_view_ = false;
  bool carry = false;
  const bool paused_run = paused_;
  if (paused_) {
    paused_ = false;
    // One or two paused frames in a row, with pause_count_ at 1 or 2, make the next a second
    // frame. The third brings the count to 3: the pair is dropped, the count starts over and
    // had_view_ goes, so views found from the draws aren't jittered until one is ended again.
    if (++pause_count_ < kLongestPauseRun) {
      second_frame_ = true;
      carry = paused_reduced_;
    } else {
      pause_count_ = 0;
      second_frame_ = had_view_ = false;
    }
  } else {
    carry = done_;
    pause_count_ = 0;
    second_frame_ = false;
    had_view_ = done_;
  }
  start_reduced_ = carry && core_.settings.view_reduced;
  ended_ = done_ = scene_aa_done_ = scaled_aa_done_ = jitter_latch_ = false;
  UpdateReduced();
  // Both frames of a pair share one jitter offset, because they are upscaled as one view: the
  // offset moves on at the second's end, not between them.
  const bool continues_pair = paused_run && second_frame_;
  if (core_.settings.upscaler_on && !continues_pair) core_.upscaler.AdvanceJitter();
}

// A view found from the draws is known only after its first draw, too late for this frame's
// targets: those are reduced from the next frame on.
void MainView::UpdateReduced() {
  const Settings& settings = core_.settings;
  // This is for hook views, which are announced before their draws, so the switch can be made at
  // the view's start. For the others, frame 1 is drawn at full size and ends a view, FrameBoundary
  // sets start_reduced_, and frame 2 is reduced until its upscale point.
  const bool midway = in_view_ && !settings.view_spans_two_frames && !settings.views_from_draws;
  edram_.SetOutputReduced(settings.view_reduced && (start_reduced_ || midway));
}

}  // namespace kestrane::renderer
