/*
 * Turns one guest draw at a time into a host draw: it finds shaders, primitive, targets, pipeline
 * and area, brings guest memory and constants over, and records the result. A draw takes the full
 * path through DrawInternal, or a shorter one through DrawSteady when the record left by the draw
 * before still describes it. The full path remembers the answers of its steps between draws, each
 * guarded by a watch on the registers it read and by a comparison of its other inputs. So whatever
 * changes a register or input must be noted, or a step hands out an outdated answer. Steps that
 * fail or skip return false and end the draw.
 */
#include "kestrane/src/renderer/draw/draw_translator.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

#include <xxhash.h>

#include "kestrane/src/device/options.h"
#include "kestrane/src/pipelines/draw_state.h"
#include "kestrane/src/renderer/draw/camera_vote.h"
#include "kestrane/src/renderer/draw/device_operations.h"
#include "kestrane/src/renderer/draw/draw_ranges.h"
#include "kestrane/src/renderer/draw/draw_rules.h"
#include "kestrane/src/renderer/draw/specialized_pipeline.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {

namespace draw_util = qor::graphics::draw_util;
namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;

namespace {

using qor::graphics::RegisterFile;
using namespace std::chrono_literals;

// While it lives, the registers describe the host's surface: single-sampled and, in a tiled pass,
// whole. Its writes are not noted: see DrawTranslator::last_draw_tiled_.
class HostSurfaceScope {
 public:
  // The registers that it changes; without tiling, only the first.
  static constexpr std::array<uint32_t, 4> kChanged = {
      reg::RB_SURFACE_INFO, reg::PA_SC_WINDOW_OFFSET, reg::PA_SC_WINDOW_SCISSOR_TL,
      reg::PA_SC_WINDOW_SCISSOR_BR};
  // Draw notes these groups as written whenever tiling starts or stops, since the scope's own
  // writes go unnoted.
  static constexpr RegisterGroups kChangedGroups = RegisterGroupsOf(kChanged);

  // Surface info comes first in kChanged, so a draw without tiling saves and restores one
  // register, and a tiled one all four.
  HostSurfaceScope(RegisterFile& registers, bool tiling)
      : registers_(registers), changed_(tiling ? kChanged.size() : 1) {
    // The game's values are saved before the first Set below, since the destructor puts back
    // exactly these.
    for (size_t i = 0; i < changed_; ++i) saved_[i] = registers[kChanged[i]];

    // The other fields of the surface stay as the game set them. Draw has by now read the game's
    // own sample count into PendingDraw::multisampled.
    auto surface = registers.Get<reg::SurfaceInfo>();
    surface.msaa_samples = xenos::MsaaSamples::k1X;
    registers.Set(surface);
    if (!tiling) return;

    // Large enough to leave the scissor open; FindViewportAndScissor then cuts its width to the
    // target's.
    constexpr uint32_t kLargestSurface = 8192;
    const auto top_left = registers.Get<reg::WindowScissor>(reg::PA_SC_WINDOW_SCISSOR_TL);
    registers.Set(reg::WindowOffset{});
    // The corner moves to 0, 0, but the flag that shares its register is carried over from the
    // game's value.
    registers.Set(reg::WindowScissor{.window_offset_disable = top_left.window_offset_disable},
                  reg::PA_SC_WINDOW_SCISSOR_TL);
    registers.Set(reg::WindowScissor{.x = kLargestSurface, .y = kLargestSurface},
                  reg::PA_SC_WINDOW_SCISSOR_BR);
  }
  HostSurfaceScope(const HostSurfaceScope&) = delete;
  HostSurfaceScope& operator=(const HostSurfaceScope&) = delete;
  ~HostSurfaceScope() {
    // Runs on each way out of Draw, also after a failed step, so the next draw starts from the
    // game's registers.
    for (size_t i = 0; i < changed_; ++i) registers_[kChanged[i]] = saved_[i];
  }

 private:
  RegisterFile& registers_;
  size_t changed_;
  std::array<uint32_t, kChanged.size()> saved_;
};

// True once for each flag: asking also sets it, so a warning that would repeat at every draw is
// logged a single time.
bool FirstTime(bool& warned) {
  return !std::exchange(warned, true);
}

// False for a null program as well as for one without microcode.
bool IsLoaded(const Program* program) {
  return program && !program->microcode.empty();
}

// Sleeps a moment if the draw may wait and has time left; its shaders and pipeline share that.
bool WaitSomeMore(PendingDraw& draw) {
  constexpr auto kLongestWait = 3s;
  constexpr auto kPollInterval = 200us;
  // Without permission to wait the answer is false at once, so the callers' loops end after one
  // look.
  if (!draw.inputs.wait_pipelines) return false;
  const auto now = Timing::Clock::now();
  // Set at the first wait alone and kept through the draw. If the shaders took 2 s, the pipeline
  // has about 1 s left.
  if (!draw.waiting_since) draw.waiting_since = now;
  if (now - *draw.waiting_since >= kLongestWait) return false;
  std::this_thread::sleep_for(kPollInterval);
  return true;
}

// The device's limit, in the game's pixels.
uint32_t ViewportLimit(uint32_t host_limit, float scale) {
  // The limit is divided by the scale because the viewport is scaled up later. A host limit of
  // 16384 at scale 1.5 gives 10922; a scale below 1 counts as 1 and does not raise it.
  constexpr uint32_t kLargestViewport = 16384;
  return std::clamp(static_cast<uint32_t>(host_limit / std::max(scale, 1.0f)), 1u,
                    kLargestViewport);
}

// The bias is a sum of two independent parts. A reduced target at scale 1 under a render scale of
// 2 gets log2(1 / 2) = -1, one mip level sharper.
float LodBias(const RenderTarget& target, Scale render_scale, const DrawInputs& inputs) {
  float bias = 0;
  // A view that is drawn small and upscaled needs the mip levels of the size it is shown at.
  if (target.kind == TargetKind::kReduced) bias = std::log2(target.scale.x / render_scale.x);
  // The caller's bias is for targets of the output's size, so shadow maps and other sizes go
  // without it.
  if (renderer::GuestSize{target.guest_width, target.guest_height} == inputs.output_size) {
    bias += inputs.mip_bias;
  }
  return bias;
}

// Empty slots become null views in the same positions, so a color target keeps its index.
gpu::Targets ViewsOf(const UsedTargets& targets) {
  const auto view = [](const RenderTarget* target) {
    return target ? target->target_view : nullptr;
  };
  gpu::Targets views{.depth = view(targets.depth)};
  std::ranges::transform(targets.colors, views.colors.begin(), view);
  return views;
}

}  // namespace

// The option is read here and not again, so alpha_blending_ stays the same for the translator's
// life. Values other than the two tested leave it as it was initialized.
DrawTranslator::DrawTranslator(DrawParts& parts)
    : parts_(parts), registers_(parts.registers), statistics_(parts.statistics) {
  const std::string option = cvars::kestrane_alpha_to_coverage();
  std::string_view description =
      "blended by alpha on surfaces with MSAA in the game (D69), the shader's 2x2 dither at 1x as "
      "on the console (D114)";
  if (option == "blend") {
    alpha_blending_ = AlphaBlending::kEverywhere;
    description = "blended by alpha, depth where alpha >= 0.5 (D69)";
  } else if (option == "dither") {
    alpha_blending_ = AlphaBlending::kNowhere;
    description = "the shader's 2x2 dither, as at 1x on the console";
  }
  QOR_LOG_INFO("[kestrane] alpha to coverage: {}", description);
}

// True means that the draw was recorded. False covers failures as well as draws that have no
// effect or whose shaders or pipeline are still compiling; the statistics tell these apart.
bool DrawTranslator::Draw(const renderer::Command& command, const DrawTargets& targets,
                          const DrawInputs& inputs) {
  ++statistics_.draw_calls;
  // Before the primitive's processing, which the steady path also runs for indices in memory.
  const uint64_t uploads_before = parts_.guest_memory.total_uploads();
  // Both checks do work of the draw's: StaysSteady clears the groups noted as written, and
  // SamePrimitive processes the indices, which the full path would process again.
  if (steady_ && StaysSteady(command, targets, inputs) && SamePrimitive(inputs)) {
    // The steady path makes its own counts and does not change the surface registers, so nothing
    // below is needed for it.
    return DrawSteady(inputs, uploads_before);
  }
  // Whatever this draw finds or fails at, the record no longer describes the last draw.
  steady_.reset();
  // Must be filled before HostSurfaceScope exists: multisampled asks for the game's MSAA, which
  // the scope replaces with 1x. Once captured bytes have overwritten memory requested ahead,
  // prepared_ahead is false and the draw requests its memory itself.
  PendingDraw draw{
      .command = command,
      .offered_targets = targets,
      .inputs = inputs,
      .multisampled = registers_.Get<reg::SurfaceInfo>().msaa_samples != xenos::MsaaSamples::k1X,
      .prepared_ahead = inputs.prepared_ahead && !ahead_overwritten_,
      .uploads_before = uploads_before,
      .state = {registers_, draw_util::EffectiveDepthControl(registers_),
                DrawsPolygons(registers_)},
  };
  view_.ForgetDraw();
  // The remembered answers were made from registers as the scope had changed them. When tiling
  // flips, the same game registers look different to the steps, so they are made to look again.
  if (std::exchange(last_draw_tiled_, inputs.tiling) != inputs.tiling) {
    NoteRegisterWrites(HostSurfaceScope::kChangedGroups);
  }
  const HostSurfaceScope host_surface(registers_, inputs.tiling);
  if (!DrawInternal(draw)) return false;
  ++statistics_.drawn;
  return true;
}

// The order matters. Host shaders depend on the primitive's vertex kind, the pipeline key on the
// host shaders, and the viewport on the chosen targets. Guest memory is requested once nothing but
// a failed binding or index buffer can stop the draw. Textures are bound before the constants go
// up, because binding may fill in the texture part of the system constants.
bool DrawTranslator::DrawInternal(PendingDraw& draw) {
  if (!FindShaders(draw) || !ProcessPrimitive(draw) || !FindHostShaders(draw) ||
      !(ReuseTargetsAndPipeline(draw) || (ChooseTargets(draw) && FindPipeline(draw))) ||
      !AwaitPipeline(draw) || !FindViewportAndScissor(draw)) {
    return false;
  }
  RequestGuestMemory(draw);
  if (!BindTextures(draw)) return false;
  UploadConstants(draw);
  return Record(draw);
}

// Each condition names something that a step of the full path reads and the steady path does not.
// What the steady steps read themselves may change: the float constants, the textures and their
// fetch constants, the system constants' block (compared there), guest memory and whether the
// look-ahead has requested it (DrawInputs::prepared_ahead, ahead_overwritten_), and the indices in
// memory, which SamePrimitive processes again. The bool and loop constants are registers of other
// groups, so a write of them ends the path. A tiled pass keeps the path: whether the draw is tiled
// is one of the inputs, and its changes of the surface's registers are noted as writes. Whatever
// it answers, the check clears the groups written since the record, and drops a record that no
// longer holds.
bool DrawTranslator::StaysSteady(const renderer::Command& command, const DrawTargets& targets,
                                 const DrawInputs& inputs) {
  // One register of the group is enough to name it; the count of 1 is not the number of constants.
  static constexpr RegisterGroups kFloatGroup = RegisterGroupsOf(reg::SHADER_CONSTANT_000_X, 1);
  static constexpr RegisterGroups kFetchGroup =
      RegisterGroupsOf(reg::SHADER_CONSTANT_FETCH_00_0, 1);
  const SteadyRecord& steady = *steady_;
  // Taken and cleared in one step, so the next check sees just the writes after this one. A write
  // of a float constant passes, while one of a bool constant sets a bit outside the two groups and
  // ends the path.
  const RegisterGroups written = std::exchange(written_since_steady_, 0);
  // Programs never change, so the same programs give the same guest shaders. Captured bytes may
  // replace what an earlier request found, so the full path uploads them. The options' generation
  // stands for every option that the full path reads, such as the half-pixel offset of the area.
  const bool same = (written & ~(kFloatGroup | kFetchGroup)) == 0 &&
                    command.vertex_program == steady.vertex_program &&
                    command.pixel_program == steady.pixel_program &&
                    command.inline_range_count == 0 && SameTargets(targets, steady.offered) &&
                    SameInputs(inputs, steady.inputs) &&
                    parts_.device.frames_executed() == steady.frame &&
                    ((written & kFetchGroup) == 0 || SameVertexFetches()) && SameKeptTargets() &&
                    qor::graphics::CvarCacheGeneration() == steady.options;
  if (same) return true;
  // The reference above is dead after this, so nothing may read it from here on.
  steady_.reset();
  return false;
}

// Pointer by pointer: the array's own comparison calls memcmp.
bool DrawTranslator::SameTargets(const DrawTargets& a, const DrawTargets& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The caller mostly passes inputs that it keeps, whose bytes are those of the last draw's; where
// only their padding differs, the fields are compared.
bool DrawTranslator::SameInputs(const DrawInputs& a, const DrawInputs& b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

// Vertex buffers are geometry: a draw of other vertices takes the full path. The slots compared
// are those whose memory the full path requested. A mini fetch before any full fetch reads no
// memory of a slot, only the byte order of fetch constant 0; that word, as every word the shaders
// read, is uploaded again at each steady draw (UploadFetchConstants).
bool DrawTranslator::SameVertexFetches() const {
  // Each slot's two words are compared as one 64-bit value, so a change of address, size or byte
  // order ends the path.
  const SteadyRecord& steady = *steady_;
  for (uint32_t i = 0; i < steady.vertex_fetch_count; ++i) {
    const auto [slot, words] = steady.vertex_fetches[i];
    if (std::bit_cast<uint64_t>(registers_.VertexFetch(slot)) != words) return false;
  }
  return true;
}

// The offered pointers may be the same while the objects behind them have a new view or size.
// StaysSteady asks this after SameTargets, so the kept pointers are among those offered now.
bool DrawTranslator::SameKeptTargets() const {
  const SteadyRecord& steady = *steady_;
  for (uint32_t i = 0; i < steady.target_count; ++i) {
    const SteadyRecord::KeptTarget& kept = steady.targets[i];
    const RenderTarget& target = *kept.target;
    if (target.target_view != kept.view || target.guest_width != kept.guest_width ||
        target.guest_height != kept.guest_height || FactsOf(target) != kept.facts) {
      return false;
    }
  }
  return true;
}

// The game may have rewritten its indices in place, and they may need converting again. When the
// answer differs, the full path processes them again; a converted copy of this answer is then left
// unused in the frame's buffer.
bool DrawTranslator::SamePrimitive(const DrawInputs& inputs) {
  const SteadyRecord& steady = *steady_;
  // An automatic draw has no indices in memory that could have changed, and a write of its
  // registers has already ended the path.
  if (!steady.processes_primitive) return true;
  // The look-ahead has requested the indices, unless captured bytes have since overwritten memory,
  // in which case they are requested anew.
  if (inputs.prepared_ahead && !ahead_overwritten_) parts_.primitives.SkipIndexRequest();
  const std::optional<qor::graphics::ProcessedDraw> primitive = parts_.primitives.Process();
  // A failure also answers false; the full path then processes again and does the warning and
  // counting.
  return primitive && *primitive == steady.draw->primitive;
}

// Repeats just the steps whose inputs may have changed: memory, textures, constants and perhaps
// the variant of the pipeline. The pipeline's last_drawn_frame needs no update, as the record
// holds only within the frame in which Record set it.
bool DrawTranslator::DrawSteady(const DrawInputs& inputs, uint64_t uploads_before) {
  SteadyRecord& steady = *steady_;
  PendingDraw& draw = *steady.draw;
  view_.ForgetDraw();
  // Without the host's surface in the registers: the steady steps read none of those registers.
  RequestSteadyMemory(steady, inputs, uploads_before);
  if (!BindTextures(draw)) {
    // Drops the record, so the next draw takes the full path instead of building on bindings that
    // were not found.
    steady_.reset();
    return false;
  }
  // The shared blocks are as the record's draw uploaded them in this frame: StaysSteady lets no
  // write of their registers through, and their other inputs are the record's. Only the texture
  // constants may have been filled in again, for textures that are read another way.
  if (system_constants_filled_) UploadSharedBlocks(draw);
  // The float and fetch constants go up at each steady draw, since StaysSteady lets writes of them
  // pass.
  UploadDrawConstants(draw);

  // Changed in place, so the next steady draw compares with what this one recorded.
  HostDraw& host = steady.host;
  host.bindings = draw.bindings;
  bool same_state = true;
  if (steady.specializable) {
    // Asked after the uploads, because a new upload of the system constants clears
    // last_specialized_, on which this answer depends.
    gpu::Pipeline* const pipeline = SteadyHostPipeline(draw, host.pipeline);
    same_state = pipeline == host.pipeline;
    host.pipeline = pipeline;
  }
  // The record's draw asks no view questions (KeepSteadyRecord), so all that the report needs is
  // whether it tests and writes depth.
  view_.draw_depth_test = draw.key.depth_enable != 0;
  view_.draw_depth_write = draw.key.depth_write != 0;
  RecordDraw(parts_.device.record_queue(), host, same_state);
  ++statistics_.steady_path_draws;
  ++statistics_.drawn;
  return true;
}

// The counterpart of RequestGuestMemory, with the vertex ranges taken from the record instead of
// the shader. It has no captured bytes to handle, since a draw that brings any is not steady.
void DrawTranslator::RequestSteadyMemory(const SteadyRecord& steady, const DrawInputs& inputs,
                                         uint64_t uploads_before) {
  GuestMemory& memory = parts_.guest_memory;
  parts_.guest_textures.RequestTextures(steady.draw->fetch_mask);
  if (!inputs.prepared_ahead || ahead_overwritten_) {
    for (uint32_t i = 0; i < steady.vertex_range_count; ++i) {
      memory.RequestRange(steady.vertex_ranges[i].start, steady.vertex_ranges[i].length);
    }
  }
  // uploads_before was taken before SamePrimitive ran, so an upload caused by the indices also
  // starts the look-ahead.
  if (look_ahead_ && memory.total_uploads() != uploads_before) look_ahead_();
  if (parts_.primitives.Upload()) ++statistics_.copies;
  // Comes last, after the requests and the index upload that may still copy into guest memory.
  memory.TransitionBuffer();
}

// SpecializedPipeline gives the same ready variant again while the system constants have not been
// uploaded anew since it was asked for this pipeline; the generic pipeline may yet give way to a
// variant that becomes ready, so it is asked again.
gpu::Pipeline* DrawTranslator::SteadyHostPipeline(const PendingDraw& draw,
                                                  gpu::Pipeline* recorded) {
  // last_specialized_ differs if another pipeline was asked for since, or is null if the system
  // constants were uploaded anew. Either way the recorded variant may no longer fit.
  if (last_specialized_ != draw.pipeline || recorded == draw.pipeline->pipeline.get()) {
    return HostPipeline(draw);
  }
  // Counted as if the lookup had been made, so both paths give comparable statistics.
  ++statistics_.specialized_lookups;
  ++statistics_.specialized_draws;
  return recorded;
}

// Draw has already dropped the old record, so each early return leaves none and sends the next
// draw down the full path.
void DrawTranslator::KeepSteadyRecord(const PendingDraw& draw, const HostDraw& host) {
  const DrawInputs& inputs = draw.inputs;
  const uint64_t frame = parts_.device.frames_executed();
  // The view's questions read the constants and may move the viewport. A logged draw is logged
  // by the full path.
  if (inputs.detect_view_start || inputs.ao_capture || inputs.jitter ||
      inputs.jitter_after_upscale || draws_logged_ < cvars::kestrane_draw_log()) {
    return;
  }
  // Read before the option itself: an option changed in between moves the generation again.
  const uint32_t options = qor::graphics::CvarCacheGeneration();
  // The area was computed under the other value of this option, so a record with the new
  // generation would vouch for an outdated viewport.
  if (qor::graphics::HalfPixelOffsetFlag() != area_inputs_.half_pixel_offset) return;

  // A fresh record, with nothing left over from the last. The targets and inputs are copied into
  // it first, because its draw below is built from those copies and not from the caller's
  // arguments.
  SteadyRecord& steady = steady_.emplace();
  steady.vertex_program = draw.command.vertex_program;
  steady.pixel_program = draw.command.pixel_program;
  steady.offered = draw.offered_targets;
  steady.inputs = inputs;
  steady.frame = frame;
  steady.options = options;
  // Indices from memory are processed at every draw, as the full path does. A converted copy of
  // short ones is made anew each time, and so would be made twice by every draw.
  steady.processes_primitive = automatic_primitive_frame_ != frame;
  // Asks after the automatic case, so a converted result that is reused for the whole frame does
  // not prevent a record.
  if (steady.processes_primitive &&
      draw.primitive.index_source == qor::graphics::IndexSource::kConverted) {
    steady_.reset();
    return;
  }
  // A shader that has nothing to specialize never gets a variant.
  steady.specializable = draw.pixel_shader && draw.pipeline->uses_signature &&
                         parts_.shader_cache.specialize() &&
                         draw.pipeline->specialization.state !=
                             PipelineCache::Specialization::State::kNever;
  steady.host = host;
  // prepared_ahead and uploads_before are neutral here because DrawSteady gets the current values
  // as arguments. kept_index is left out because BindTextures sets it at each steady draw before
  // the fetch constants are uploaded.
  steady.draw.emplace(PendingDraw{
      .command = no_command_,
      .offered_targets = steady.offered,
      .inputs = steady.inputs,
      .multisampled = draw.multisampled,
      .prepared_ahead = false,
      .uploads_before = 0,
      .state = draw.state,
      .vertex_shader = draw.vertex_shader,
      .pixel_shader = draw.pixel_shader,
      .primitive = draw.primitive,
      .topology = draw.topology,
      .modifications = draw.modifications,
      .host_vertex_shader = draw.host_vertex_shader,
      .host_pixel_shader = draw.host_pixel_shader,
      .targets = draw.targets,
      .key = draw.key,
      .blended_by_alpha = draw.blended_by_alpha,
      .pipeline = draw.pipeline,
      .area = draw.area,
      .fetch_mask = draw.fetch_mask,
      .bindings = draw.bindings,
  });
  // Counts on past the end of the array without storing, so a shader with too many slots is
  // noticed below.
  size_t count = 0;
  ForEachVertexFetchSlot(*draw.vertex_shader, [&](uint32_t slot) {
    if (count < steady.vertex_fetches.size()) {
      steady.vertex_fetches[count] = {slot, std::bit_cast<uint64_t>(registers_.VertexFetch(slot))};
    }
    ++count;
  });
  // A part of the slots would let a change in the others go unseen, so such a draw gets no record.
  if (count > steady.vertex_fetches.size()) {
    steady_.reset();
    return;
  }
  KeepTargets(steady, draw.targets);
  steady.vertex_fetch_count = static_cast<uint32_t>(count);
  // The vertex fetch constants are compared before the record is used again, so these ranges stay
  // those of the draw.
  ForEachVertexBuffer(*draw.vertex_shader, registers_, [&](qor::graphics::MemoryRange range) {
    steady.vertex_ranges[steady.vertex_range_count++] = range;
  });
  // The record describes the registers as they are now; earlier writes must not end it.
  written_since_steady_ = 0;
}

// Keeps the color targets and then depth, without gaps for empty slots, so target_count entries
// are valid. The view, facts and size are copied because the target itself may change later.
void DrawTranslator::KeepTargets(SteadyRecord& steady, const UsedTargets& targets) {
  const auto keep = [&](const RenderTarget* target) {
    if (!target) return;
    steady.targets[steady.target_count++] = {.target = target,
                                             .view = target->target_view,
                                             .facts = FactsOf(*target),
                                             .guest_width = target->guest_width,
                                             .guest_height = target->guest_height};
  };
  std::ranges::for_each(targets.colors, keep);
  keep(targets.depth);
}

// Leaves pixel_shader null when the draw writes depth alone or when the pixel shader has no
// effect; the later steps treat null as a valid case.
bool DrawTranslator::FindShaders(PendingDraw& draw) {
  const xenos::EdramMode mode = registers_.Get<reg::ModeControl>().edram_mode;
  // Other modes are not draws for this path, so they end it without counting as failed.
  if (mode != xenos::EdramMode::kColorDepth && mode != xenos::EdramMode::kDepthOnly) return false;
  if (!IsLoaded(draw.command.vertex_program)) return false;

  draw.vertex_shader = parts_.shaders.ShaderFor(ShaderKind::kVertex, *draw.command.vertex_program);
  if (!draw.vertex_shader) return Fail();
  if (draw.vertex_shader->analysis().ExportsMemory()) {
    if (FirstTime(warned_.vertex_export)) {
      QOR_LOG_WARN("[kestrane] a vertex shader uses memory export: not supported yet");
    }
    return false;
  }
  if (!draw_util::DrawCanRasterize(registers_, draw.state.polygonal)) return false;
  // True without a pixel shader: a depth-only draw goes on with its vertex shader.
  if (mode != xenos::EdramMode::kColorDepth || !IsLoaded(draw.command.pixel_program)) return true;

  GuestShader* pixel = parts_.shaders.ShaderFor(ShaderKind::kPixel, *draw.command.pixel_program);
  if (!pixel) return Fail();
  if (pixel->analysis().ExportsMemory()) {
    if (FirstTime(warned_.pixel_export)) {
      QOR_LOG_WARN("[kestrane] a pixel shader uses memory export: not supported yet");
    }
    return false;
  }
  // Take stands first so that it runs at each draw that gets here. The answer depends on the
  // registers and on the shader, so a change of either asks again.
  if (pixel_matters_registers_.Take(registers_) || pixel != pixel_asked_) {
    pixel_asked_ = pixel;
    pixel_matters_ = draw_util::PixelShaderMatters(pixel->analysis(), registers_, true);
  }
  // With null here ChooseTargets uses an empty color mask, and the draw is made for depth alone.
  if (pixel_matters_) draw.pixel_shader = pixel;
  return true;
}

bool DrawTranslator::ProcessPrimitive(PendingDraw& draw) {
  const uint64_t frame = parts_.device.frames_executed();
  // An automatic draw's answer serves until a register it depends on is written or the frame ends.
  // Indices from memory leave automatic_primitive_frame_ empty, so those are processed at each
  // draw.
  if (primitive_registers_.Take(registers_) || automatic_primitive_frame_ != frame) {
    // Cleared before processing, so that after a failure the next draw processes again instead of
    // reusing last_primitive_.
    automatic_primitive_frame_.reset();
    if (draw.prepared_ahead) parts_.primitives.SkipIndexRequest();
    const std::optional<qor::graphics::ProcessedDraw> primitive = parts_.primitives.Process();
    if (!primitive) {
      if (FirstTime(warned_.primitive_processing)) {
        QOR_LOG_WARN("[kestrane] primitive processing failed (primitive type {})",
                     static_cast<uint32_t>(registers_.Get<reg::DrawInitiator>().primitive_type));
      }
      return Fail();
    }
    // The version moves only when the result differs. UploadSharedBlocks compares it, so draws of
    // equal primitives do not refill the system constants.
    if (*primitive != last_primitive_) ++primitive_version_;
    last_primitive_ = *primitive;
    if (registers_.Get<reg::DrawInitiator>().source == xenos::SourceSelect::kAutomatic) {
      automatic_primitive_frame_ = frame;
    }
  }
  draw.primitive = last_primitive_;
  const qor::graphics::ProcessedDraw& primitive = draw.primitive;
  // Before the check for an empty draw, so draws that end there are logged too.
  if (draws_logged_ < cvars::kestrane_draw_log()) LogDraw(draw);
  // Nothing to draw, which is no failure.
  if (primitive.host_vertex_count == 0) return false;

  const std::optional<gpu::Topology> topology = HostTopology(primitive.host_primitive);
  if (!topology) {
    if (FirstTime(warned_.host_primitive)) {
      QOR_LOG_WARN("[kestrane] host primitive type {} not supported",
                   static_cast<uint32_t>(primitive.host_primitive));
    }
    return Fail();
  }
  draw.topology = *topology;
  return true;
}

void DrawTranslator::LogDraw(const PendingDraw& draw) {
  const auto number = [](auto enumerator) { return static_cast<uint32_t>(enumerator); };
  const qor::graphics::ProcessedDraw& primitive = draw.primitive;
  // Counted first, so the numbers start at 1. With the option at 3, draws 1 to 3 are logged, and
  // the third may already leave a steady record, as 3 < 3 is false.
  ++draws_logged_;
  QOR_LOG_INFO(
      "[kestrane] draw {}: VGT_DRAW_INITIATOR {:08X} DMA base {:08X} size {:08X}; guest {} x{} -> "
      "host {} x{}, index buffer type {}, VS type {}, VS {:016X} PS {:016X}",
      draws_logged_, registers_[reg::VGT_DRAW_INITIATOR], registers_[reg::VGT_DMA_BASE],
      registers_[reg::VGT_DMA_SIZE], number(primitive.guest_primitive),
      primitive.guest_vertex_count, number(primitive.host_primitive), primitive.host_vertex_count,
      number(primitive.index_source), number(primitive.vertex_kind),
      draw.vertex_shader->ucode_hash(), draw.pixel_shader ? draw.pixel_shader->ucode_hash() : 0);
}

bool DrawTranslator::FindHostShaders(PendingDraw& draw) {
  const ModificationInputs inputs{draw.vertex_shader, draw.pixel_shader,
                                  draw.primitive.vertex_kind};
  // The translation depends on registers, on both guest shaders and on the vertex kind. When none
  // changed, the modifications stand, and so does a pair of host shaders found for them.
  if (modification_registers_.Take(registers_) || inputs != modification_inputs_) {
    modification_inputs_ = inputs;
    last_modifications_ =
        ModificationsFor(registers_, parts_.shader_cache.translator(), *draw.vertex_shader,
                         draw.primitive.vertex_kind, draw.pixel_shader);
    // The kept host shaders belong to the old modifications and must not be used for the new.
    host_shaders_found_ = false;
  }
  draw.modifications = last_modifications_;
  if (host_shaders_found_) {
    draw.host_vertex_shader = last_host_vertex_shader_;
    draw.host_pixel_shader = last_host_pixel_shader_;
    return true;
  }
  // Both shaders are asked for before any wait, so a pending vertex shader does not delay the
  // request for the pixel shader.
  do {
    const HostShaderAnswer vertex =
        parts_.shaders.HostShaderFor(*draw.vertex_shader, draw.modifications.vertex);
    // Neither a shader nor a pending one means that it will not come, so waiting would be
    // pointless.
    if (!vertex.shader && !vertex.pending) return Fail();
    HostShaderAnswer pixel;
    if (draw.pixel_shader) {
      pixel = parts_.shaders.HostShaderFor(*draw.pixel_shader, draw.modifications.pixel);
      if (!pixel.shader && !pixel.pending) return Fail();
    }
    draw.host_vertex_shader = vertex.shader;
    draw.host_pixel_shader = pixel.shader;
    // A pair is kept only when nothing is pending; half of one would be reused by later draws
    // without asking again.
    if (!vertex.pending && !pixel.pending) {
      host_shaders_found_ = true;
      last_host_vertex_shader_ = vertex.shader;
      last_host_pixel_shader_ = pixel.shader;
      return true;
    }
  } while (WaitSomeMore(draw));
  return SkipWhileCompiling(draw, statistics_.waiting_for_shader);
}

// Spares ChooseTargets and FindPipeline when the registers, inputs and facts of the targets are
// those of the last success.
bool DrawTranslator::ReuseTargetsAndPipeline(PendingDraw& draw) {
  const PipelineInputs inputs{.offered = draw.offered_targets,
                              .pixel_shader = draw.pixel_shader,
                              .host_vertex_shader = draw.host_vertex_shader,
                              .host_pixel_shader = draw.host_pixel_shader,
                              .depth_control = std::bit_cast<uint32_t>(draw.state.depth_control),
                              .topology = draw.topology,
                              .polygonal = draw.state.polygonal,
                              .multisampled = draw.multisampled};
  // Called on its own line, so it runs even when another condition would already prevent the
  // reuse.
  const bool registers_changed = pipeline_registers_.Take(registers_);
  if (!registers_changed && pipeline_reusable_ && inputs == pipeline_inputs_ && SameTargetFacts()) {
    draw.targets = last_targets_;
    draw.key = last_key_;
    draw.blended_by_alpha = last_blended_by_alpha_;
    draw.pipeline = last_pipeline_;
    return true;
  }
  pipeline_inputs_ = inputs;
  // Stays false until FindPipeline succeeds. If ChooseTargets fails instead, the next draw with
  // equal inputs does not pick up the older targets and pipeline.
  pipeline_reusable_ = false;
  return false;
}

// Facts are kept by color slot, with depth in the last place. A slot without a target may hold old
// facts, so it is passed over.
bool DrawTranslator::SameTargetFacts() const {
  for (size_t i = 0; i < last_targets_.colors.size(); ++i) {
    const RenderTarget* target = last_targets_.colors[i];
    if (target && FactsOf(*target) != last_target_facts_[i]) return false;
  }
  return !last_targets_.depth || FactsOf(*last_targets_.depth) == last_target_facts_.back();
}

bool DrawTranslator::ChooseTargets(PendingDraw& draw) {
  uint32_t color_mask = 0;
  // Without a pixel shader the mask stays 0, and only depth can make a target used.
  if (draw.pixel_shader) {
    color_mask = draw_util::EffectiveColorMask(registers_,
                                               draw.pixel_shader->analysis().color_targets_written);
  }
  draw.targets = SelectTargets(draw.offered_targets, color_mask, draw.state.depth_control);
  const UsedTargets& targets = draw.targets;
  // Counted apart from failures, since a draw that writes no target is a valid one without effect.
  if (!targets.first) {
    ++statistics_.without_targets;
    return false;
  }
  if (!targets.depth || targets.color_count == 0) return true;

  if (targets.depth->sample_count != targets.colors[targets.color_count - 1]->sample_count) {
    if (FirstTime(warned_.sample_counts)) {
      QOR_LOG_WARN("[kestrane] color and depth targets with different sample counts");
    }
    return Fail();
  }
  // Viewport, scissor and scale are derived from targets.first alone, so depth of another kind
  // would not line up with the colors.
  if (targets.depth->kind != targets.first->kind) {
    if (FirstTime(warned_.target_scales)) {
      QOR_LOG_WARN(
          "[kestrane] color and depth targets at different scales (one reduced, D49, a shadow "
          "map, D92, or a native reduced copy of the screen, D127)");
    }
    return Fail();
  }
  return true;
}

// The key is finished before it is compared: the host shaders go in first, and blending by alpha
// changes it last.
bool DrawTranslator::FindPipeline(PendingDraw& draw) {
  draw.key = MakePipelineKey(draw.state, draw.targets, draw.topology,
                             parts_.device.render_device().features());
  draw.key.vertex_shader = draw.host_vertex_shader;
  draw.key.pixel_shader = draw.host_pixel_shader;
  draw.blended_by_alpha = BlendsByAlpha(draw);
  if (draw.blended_by_alpha) BlendByAlpha(draw.key);

  // A null pipeline is looked up again even with an equal key, so one failed lookup does not
  // settle all later draws.
  if (!last_pipeline_ || draw.key != last_key_) {
    last_pipeline_ = LookUpPipeline(draw);
    last_key_ = draw.key;
  }
  draw.pipeline = last_pipeline_;
  if (draw.pipeline) {
    // From here ReuseTargetsAndPipeline may answer; all that it hands out is stored with this
    // success.
    pipeline_reusable_ = true;
    last_targets_ = draw.targets;
    for (size_t i = 0; i < draw.targets.colors.size(); ++i) {
      if (draw.targets.colors[i]) last_target_facts_[i] = FactsOf(*draw.targets.colors[i]);
    }
    if (draw.targets.depth) last_target_facts_.back() = FactsOf(*draw.targets.depth);
    last_blended_by_alpha_ = draw.blended_by_alpha;
    return true;
  }
  if (FirstTime(warned_.pipeline_creation)) {
    QOR_LOG_WARN("[kestrane] pipeline creation failed (more failures are not logged)");
  }
  return Fail();
}

// With kOnMultisampled a surface that the game draws at 4x is blended, while one at 1x keeps the
// shader's dither. The game's sample count comes from the draw, as the registers say 1x by now.
bool DrawTranslator::BlendsByAlpha(const PendingDraw& draw) const {
  if (!draw.pixel_shader || !registers_.Get<reg::ColorControl>().alpha_to_mask_enable) return false;
  return alpha_blending_ == AlphaBlending::kEverywhere ||
         (alpha_blending_ == AlphaBlending::kOnMultisampled && draw.multisampled);
}

PipelineCache::Pipeline* DrawTranslator::LookUpPipeline(const PendingDraw& draw) {
  bool created = false;
  PipelineCache::Pipeline* pipeline =
      parts_.pipeline_cache.Get(draw.key, *draw.vertex_shader, draw.pixel_shader, &created);
  // A pipeline found in the cache has nothing new to store, so only a newly made one is noted with
  // its shaders, modifications and key.
  if (created) {
    parts_.stored_pipelines.Record({draw.vertex_shader->ucode_hash(), draw.modifications.vertex,
                                    draw.pixel_shader ? draw.pixel_shader->ucode_hash() : 0,
                                    draw.modifications.pixel, draw.key});
    parts_.pipeline_cache_file.NoteNewPipeline();
  }
  return pipeline;
}

bool DrawTranslator::AwaitPipeline(PendingDraw& draw) {
  PipelineCache::Pipeline& pipeline = *draw.pipeline;
  // Ends when the pipeline is ready, has failed, or the draw may wait no longer; the lines below
  // tell these cases apart.
  while (!parts_.pipeline_cache.Ready(pipeline)) {
    if (pipeline.failed || !WaitSomeMore(draw)) break;
  }
  // waiting_since may date from FindHostShaders, so the time counted covers shaders and pipeline
  // together.
  if (draw.waiting_since) CountWait(draw);
  if (pipeline.ready) return true;
  // A pipeline still compiling is a skipped draw, which may succeed later with the same state;
  // only a failed one counts as a failure.
  return pipeline.failed ? Fail() : SkipWhileCompiling(draw, statistics_.waiting_for_pipeline);
}

void DrawTranslator::CountWait(const PendingDraw& draw) {
  constexpr double kNoticeableMs = 50;
  // Each wait enters the statistics, also those too short for the log.
  statistics_.waits.AddSince(*draw.waiting_since);
  const double ms = Timing::MillisecondsSince(*draw.waiting_since);
  if (ms < kNoticeableMs) return;
  // The search finds one: a draw waiting for its pipeline has passed target selection, which ends
  // draws that use no target.
  const RenderTarget& target =
      **std::ranges::find_if(draw.offered_targets, [](const RenderTarget* t) { return t; });
  QOR_LOG_INFO(
      "[kestrane] a draw waited {:.0f} ms for its pipeline (D101): target {}x{}{}, drawn on {} "
      "frames",
      ms, target.guest_width, target.guest_height, target.is_depth ? " depth" : "",
      target.frames_drawn_in_a_row);
}

// False when the area is empty. The result is kept in area_, and the draw just points to it, so a
// later draw may change it.
bool DrawTranslator::FindViewportAndScissor(PendingDraw& draw) {
  const RenderTarget& target = *draw.targets.first;
  const AreaInputs inputs{.scale = target.scale,
                          .guest_width = target.guest_width,
                          .guest_height = target.guest_height,
                          .depth_enable = draw.state.depth_control.depth_enable != 0,
                          .pixel_shader_writes_depth =
                              draw.pixel_shader && draw.pixel_shader->analysis().writes_depth,
                          .tiling = draw.inputs.tiling,
                          .widen = draw.inputs.widen,
                          .half_pixel_offset = qor::graphics::HalfPixelOffsetFlag()};
  draw.area = &area_;
  // Take runs first at each draw. The kept answer includes emptiness, so a repeated draw outside
  // its target ends here again.
  if (!area_registers_.Take(registers_) && inputs == area_inputs_) return !area_.empty;
  area_inputs_ = inputs;

  // Computed in the game's pixels with limits divided by the scale; TargetPlacement turns it into
  // host pixels below.
  area_.viewport = draw_util::HostViewport(
      registers_,
      {.origin_bottom_left = true,
       .x_limit = ViewportLimit(parts_.device.max_viewport_width(), target.scale.x),
       .y_limit = ViewportLimit(parts_.device.max_viewport_height(), target.scale.y),
       .allow_reversed_depth = true,
       .depth_control = draw.state.depth_control,
       .pixel_shader_writes_depth = inputs.pixel_shader_writes_depth});
  // In a tiled pass the surface's pitch is that of one tile.
  draw_util::PixelRect& scissor = area_.scissor;
  scissor = draw_util::ScissorRect(registers_, /*clamp_to_surface_pitch=*/!inputs.tiling);
  // The pitch cannot bound the scissor here, so the target's width does. Left 0 and width 8192 on
  // a target 1280 wide give 1280. With left 1500, right is 1280 and the inner min is 1280 too, so
  // the width becomes 0 and does not wrap around.
  if (inputs.tiling) {
    const uint32_t right = std::min(scissor.left + scissor.width, target.guest_width);
    scissor.width = right - std::min(scissor.left, right);
  }
  const TargetPlacement placement(target, inputs.widen);
  area_.host_viewport = placement.HostViewport(area_.viewport);
  area_.host_scissor = placement.HostScissor(scissor);
  area_.empty = area_.viewport.width == 0 || area_.viewport.height == 0 || scissor.width == 0 ||
                scissor.height == 0;
  // UploadSharedBlocks compares this number instead of the whole area to learn that the viewport
  // may differ.
  ++area_.version;
  return !area_.empty;
}

void DrawTranslator::RequestGuestMemory(PendingDraw& draw) {
  // A texture used by either stage is requested once: masks 0b0011 and 0b0110 give 0b0111.
  draw.fetch_mask = draw.vertex_shader->used_texture_mask() |
                    (draw.pixel_shader ? draw.pixel_shader->used_texture_mask() : 0);
  parts_.guest_textures.RequestTextures(draw.fetch_mask);

  GuestMemory& memory = parts_.guest_memory;
  if (!draw.prepared_ahead) {
    ForEachVertexBuffer(*draw.vertex_shader, registers_, [&](qor::graphics::MemoryRange range) {
      memory.RequestRange(range.start, range.length);
    });
  }
  // Before the captured bytes go in: this requests the same addresses for later draws.
  if (look_ahead_ && memory.total_uploads() != draw.uploads_before) look_ahead_();

  for (const renderer::InlineRange& range : draw.command.InlineRanges()) {
    const uint8_t* bytes = draw.command.inline_bytes.data() + range.offset;
    // Bytes that were not taken over need no count and leave the requests made ahead valid.
    if (!memory.UploadCaptured(range.address, bytes, range.size)) continue;
    ++statistics_.captured_uploads;
    // Memory requested ahead may now hold captured bytes. While this is set, draws request their
    // vertex and index memory again.
    ahead_overwritten_ = true;
  }
  // After the captured bytes, and before the transition that ends this draw's copies.
  if (parts_.primitives.Upload()) ++statistics_.copies;
  memory.TransitionBuffer();
}

// Used by both paths. It writes the bindings and kept_index into the draw, and may leave
// system_constants_filled_ set for the upload that follows.
bool DrawTranslator::BindTextures(PendingDraw& draw) {
  const float lod_bias = LodBias(*draw.targets.first, parts_.render_scale, draw.inputs);
  const PipelineBinder::Result result = binder_.Bind(*draw.pipeline, draw.fetch_mask, lod_bias);
  // No binding set could be had, so the draw fails before any of its constants are uploaded.
  if (!result.set) return Fail();
  draw.bindings = result.set;
  draw.kept_index = result.kept_index;
  // A new binding mostly reads its textures as the last did, and then neither the texture
  // constants nor the block need be looked at again.
  if (!result.reused && NoteTextureReadings(result.readings, draw.fetch_mask) &&
      FillTextureConstants(result.readings, draw.fetch_mask, parts_.render_scale,
                           system_constants_)) {
    // Marks the block for upload even if its registers did not change.
    system_constants_filled_ = true;
  }
  return true;
}

// True if the readings or the mask differ from the last ones noted, which then become the new
// ones. The mask is compared first, as equal readings for other fetch slots would fill other
// constants.
bool DrawTranslator::NoteTextureReadings(std::span<const DrawBindings::Reading> readings,
                                         uint32_t fetch_mask) {
  if (filled_mask_ == fetch_mask &&
      std::ranges::equal(readings, std::span(filled_readings_).first(readings.size()))) {
    return false;
  }
  filled_mask_ = fetch_mask;
  std::ranges::copy(readings, filled_readings_.begin());
  return true;
}

void DrawTranslator::UploadConstants(PendingDraw& draw) {
  UploadSharedBlocks(draw);
  UploadDrawConstants(draw);
}

// Holds the blocks that consecutive draws can share. The system constants are filled again only
// when a register or one of the inputs differs; versions stand in for the primitive and the
// viewport.
void DrawTranslator::UploadSharedBlocks(const PendingDraw& draw) {
  const SystemInputs inputs{.primitive_version = primitive_version_,
                            .area_version = draw.area->version,
                            .target_scale = draw.targets.first->scale,
                            .polygonal = draw.state.polygonal,
                            .blended_by_alpha = draw.blended_by_alpha,
                            .writes_depth = draw.key.depth_write != 0};
  // The scales, polygon state and depth write are no registers of their own, so they are compared
  // beside them.
  if (system_registers_.Take(registers_) || inputs != system_inputs_) {
    system_inputs_ = inputs;
    FillSystemConstants({.registers = registers_,
                         .primitive = draw.primitive,
                         .viewport = draw.area->viewport,
                         .polygonal = inputs.polygonal,
                         .blended_by_alpha = inputs.blended_by_alpha,
                         .writes_depth = inputs.writes_depth,
                         .render_scale = parts_.render_scale,
                         .target_scale = inputs.target_scale},
                        system_constants_);
    system_constants_filled_ = true;
  }
  // The exchange clears the mark whether or not the block went up. After an upload the specialized
  // variant must be chosen again, which the null makes HostPipeline do.
  if (system_block_.Upload(&system_constants_, std::exchange(system_constants_filled_, false))) {
    last_specialized_ = nullptr;
  }
  bool_loop_block_.Upload(&registers_[reg::SHADER_CONSTANT_BOOL_000_031],
                          std::exchange(bool_loop_written_, false));
}

void DrawTranslator::UploadDrawConstants(const PendingDraw& draw) {
  // AnswerViewQuestions and FollowMotion take empty values to mean that none were kept. Values
  // left from an earlier draw would give them the wrong matrix.
  vertex_constants_.Clear();
  const GuestShader* copied = nullptr;
  if (draw.inputs.keep_vertex_constants) {
    // Kept on the CPU because those two steps search it for the camera's matrix after the upload.
    float_constants_.Copy(*draw.vertex_shader, vertex_constants_);
    copied = draw.vertex_shader;
  }
  for (const PipelineCache::Stage& stage : draw.pipeline->stages) {
    UploadFloatConstants(stage, copied);
  }
  UploadFetchConstants(draw);
}

// The slots are read straight from the registers, which hold the fetch constants one after another
// from this first word.
void DrawTranslator::UploadFetchConstants(const PendingDraw& draw) {
  const auto& slots = *reinterpret_cast<const FetchConstantUploads::Slots*>(
      &registers_[reg::SHADER_CONSTANT_FETCH_00_0]);
  fetch_uploads_.Upload(slots, draw.pipeline->fetch_slot_mask, draw.kept_index);
}

void DrawTranslator::UploadFloatConstants(const PipelineCache::Stage& stage,
                                          const GuestShader* copied) {
  // Most pixel shaders read none.
  if (!stage.shader || stage.shader->analysis().constants.float_count == 0) return;
  BufferWrite write(parts_.device.record_queue(), *stage.float_constants);
  auto* const packed = static_cast<FloatConstant*>(write.data());
  // Packing again would give the same bytes, so the copy made for the view is used for the stage
  // with that shader.
  if (stage.shader == copied) {
    // The copy was packed for this very stage, corrections included.
    const std::vector<FloatConstant>& values = vertex_constants_.values;
    std::memcpy(packed, values.data(), values.size() * sizeof(FloatConstant));
  } else {
    float_constants_.Pack(*stage.shader, packed);
  }
  // After the last byte is written; packed must not be used past this.
  write.End();
}

// The steady record must go too: DrawSteady uploads the shared blocks only when the texture
// constants were filled in, and would otherwise count on contents that are forgotten here.
void DrawTranslator::ForgetUploadedConstants() {
  steady_.reset();
  system_block_.Forget();
  bool_loop_block_.Forget();
}

// Runs after the uploads, since HostPipeline reads the system constants and whether they went up
// anew.
bool DrawTranslator::Record(PendingDraw& draw) {
  const qor::graphics::ProcessedDraw& primitive = draw.primitive;
  HostDraw host{
      .targets = ViewsOf(draw.targets),
      .pipeline = HostPipeline(draw),
      .bindings = draw.bindings,
      .viewport = draw.area->host_viewport,
      .scissor = draw.area->host_scissor,
      .blend_constants = BlendConstants(registers_, draw.key),
      .stencil_reference = static_cast<uint8_t>(StencilRefMaskOf(draw.state).reference),
      .index_type = primitive.index_format == xenos::IndexFormat::k16Bit ? gpu::IndexType::kUint16
                                                                         : gpu::IndexType::kUint32,
      .indices = parts_.primitives.IndexBuffer(primitive),
      .count = primitive.host_vertex_count,
      .tag = ++draws_tagged_,
  };
  // Without its indices the draw would join the wrong vertices.
  if (primitive.index_source != qor::graphics::IndexSource::kNone && !host.indices.buffer) {
    return Fail();
  }
  // Before recording, because it may shift host.viewport by the jitter.
  AnswerViewQuestions(draw, host.viewport);
  RecordDraw(parts_.device.record_queue(), host);
  // After recording, so that only a draw that went through becomes the model for steady ones.
  KeepSteadyRecord(draw, host);
  FollowMotion(draw, host);
  draw.pipeline->last_drawn_frame = parts_.device.frames_executed();
  return true;
}

// Finds where the 3D view starts, reads its perspective for ambient occlusion, and shifts the
// viewport for jitter. What it learns goes into view_, and the shift into the viewport passed in.
void DrawTranslator::AnswerViewQuestions(const PendingDraw& draw, gpu::Viewport& viewport) {
  const DrawInputs& inputs = draw.inputs;
  const bool depth_test = draw.key.depth_enable != 0, depth_write = draw.key.depth_write != 0;
  view_.draw_depth_test = depth_test;
  view_.draw_depth_write = depth_write;
  // The same four inputs that keep KeepSteadyRecord from making a record, so steady draws lose
  // nothing here.
  if (!inputs.detect_view_start && !inputs.ao_capture && !inputs.jitter &&
      !inputs.jitter_after_upscale) {
    return;
  }
  const RenderTarget& target = *draw.targets.first;
  const bool output = renderer::GuestSize{target.guest_width, target.guest_height} ==
                      inputs.output_size;
  const std::span<const FloatConstant> values = vertex_constants_.values;
  const std::span<const uint8_t> numbers = vertex_constants_.registers;
  // The matrix is looked for only in draws to a target of the output's size, and only if the
  // vertex constants were kept.
  const bool has_constants = output && !values.empty();
  const std::array<float, 2> depth_range = {viewport.min_depth, viewport.max_depth};

  uint32_t first = 0;
  auto layout = CameraVote::kRows;
  bool jitter = inputs.jitter;
  bool detecting = inputs.detect_view_start;
  // A draw that writes depth can start the view; in the second frame one that merely tests it can
  // as well.
  const bool qualifies = depth_write || (depth_test && inputs.second_frame);
  // In the second frame draws that do not qualify are searched too, so draw_has_matrix is reported
  // for them, but they do not start the view.
  if (detecting && !jitter && has_constants && (qualifies || inputs.second_frame)) {
    view_.draw_has_matrix = CameraVote::FindMatrix(values, numbers, first, layout);
    if (view_.draw_has_matrix && qualifies) {
      // The draw that starts the view is itself jittered if the caller asks to resume, as the
      // shift follows further down.
      jitter = inputs.resume;
      detecting = false;
      view_.view_started = true;
      view_.view_camera = CameraVote::LoadMatrix(values, first, layout);
      view_.view_depth_range = depth_range;
      // A new view needs its own perspective; clearing this lets the next condition read it from
      // this very draw.
      view_.perspective_found = false;
    }
  }

  // Waits until the view has started if that is still being looked for, and then keeps the first
  // perspective found.
  if (inputs.ao_capture && !view_.perspective_found && !detecting && has_constants &&
      (depth_test || depth_write) && CameraVote::FindMatrix(values, numbers, first, layout) &&
      ReadPerspective(CameraVote::LoadMatrix(values, first, layout), view_.perspective)) {
    view_.perspective_found = true;
    view_.perspective_depth_range = depth_range;
  }

  if (jitter && output) {
    viewport.x += inputs.jitter_offset[0];
    viewport.y += inputs.jitter_offset[1];
    view_.jittered = true;
    view_.jitter_depth_range = depth_range;
    // Kept so that draws after the upscale can convert the same offset to their own scale.
    view_.jitter_scale = {target.scale.x, target.scale.y};
  } else if (inputs.jitter_after_upscale && depth_test && view_.jitter_scale[0] > 0 &&
             view_.jitter_scale[1] > 0 && has_constants &&
             CameraVote::FindMatrix(values, numbers, first, layout)) {
    // The offset is in pixels of the jittered target. An offset of 0.5 made at scale 1 becomes 1.0
    // on a target at scale 2. The scales are known to be above 0 from the condition, so the
    // division holds.
    viewport.x += inputs.jitter_offset[0] * (target.scale.x / view_.jitter_scale[0]);
    viewport.y += inputs.jitter_offset[1] * (target.scale.y / view_.jitter_scale[1]);
    view_.jittered = view_.jittered_late = true;
  }
}

// Matches a jittered, depth-writing draw with its counterpart in the last frame. From the pair it
// feeds the camera vote and keeps a motion draw if the object moved on its own.
void DrawTranslator::FollowMotion(const PendingDraw& draw, const HostDraw& host) {
  const DrawInputs& inputs = draw.inputs;
  const std::span<const FloatConstant> values = vertex_constants_.values;
  const std::span<const uint8_t> numbers = vertex_constants_.registers;
  if (!view_.jittered || view_.jittered_late ||
      !(inputs.object_motion_on || inputs.motion_capture) || draw.key.depth_write == 0 ||
      values.empty()) {
    return;
  }
  uint32_t vertex_base = 0;
  ForEachVertexBuffer(*draw.vertex_shader, registers_, [&](qor::graphics::MemoryRange range) {
    // Takes the first buffer whose address is not 0, in words of four bytes: byte address 0x1000
    // becomes 0x400.
    if (vertex_base == 0) vertex_base = range.start >> 2;
  });
  // Names the draw by shader, geometry and indices, not by its constants, which change as the
  // object moves. Six 32-bit words leave no padding that could disturb the hash.
  const std::array<uint32_t, 6> key_words = {
      static_cast<uint32_t>(draw.vertex_shader->ucode_hash()),
      static_cast<uint32_t>(draw.vertex_shader->ucode_hash() >> 32),
      vertex_base,
      registers_[reg::VGT_DMA_BASE],
      draw.primitive.guest_vertex_count,
      static_cast<uint32_t>(draw.primitive.index_format)};
  const uint64_t key = XXH3_64bits(key_words.data(), sizeof(key_words));
  const FloatConstant* previous = nullptr;
  const FloatConstant* moved = parts_.object_motion.MatchDraw(key, values, numbers, previous);

  CameraVote& vote = parts_.camera_vote;
  const Matrix* reprojection = nullptr;
  uint32_t first = 0;
  auto layout = CameraVote::kRows;
  const bool has_matrix = previous && CameraVote::FindMatrix(values, numbers, first, layout);
  // Before the return below, so that draws which did not move also vote on the camera's motion.
  if (has_matrix && inputs.motion_capture) {
    reprojection = vote.Add(CameraVote::LoadMatrix(values, first, layout),
                            CameraVote::LoadMatrix({previous, values.size()}, first, layout));
  }
  // Vertex shaders that read textures get no motion draw.
  if (!moved || !inputs.object_motion_on ||
      !draw.vertex_shader->analysis().texture_bindings.empty()) {
    return;
  }
  // Motion that the camera alone explains needs no draw of its own, so it is counted and left out.
  if (reprojection && parts_.object_motion.SameRanges(values.data(), moved, first, first + 4) &&
      MovesWithCamera(*reprojection, inputs.output_size)) {
    ++statistics_.camera_motion_draws;
    return;
  }
  motion_draws_.KeepMotionDraw({.vertex_shader = draw.vertex_shader,
                                .modification = draw.modifications.vertex,
                                .key = &draw.key,
                                .current = values,
                                .previous = moved,
                                .system_constants = &system_constants_,
                                .host = &host,
                                .reprojection = reprojection});
}

// The camera vote has a clear winner, and this draw's reprojection is the winner's.
bool DrawTranslator::MovesWithCamera(const Matrix& reprojection, renderer::GuestSize output) {
  // With 8 votes of 16 the winner is clear. With 8 of 17 it is not, as 16 < 17, and 7 of 7 are too
  // few.
  constexpr uint32_t kLeastVotes = 8;
  constexpr double kLimit = 0.1;
  Matrix winner;
  uint32_t votes = 0, counted = 0;
  return parts_.camera_vote.Winner(winner, votes, counted) && votes >= kLeastVotes &&
         2 * votes >= counted &&
         MatricesAgree(reprojection, winner, output.width, output.height, kLimit);
}

// Gives the specialized variant if there is one to use, and otherwise the generic pipeline, so a
// draw does not wait for a variant.
gpu::Pipeline* DrawTranslator::HostPipeline(const PendingDraw& draw) {
  if (draw.pixel_shader && draw.pipeline->uses_signature && parts_.shader_cache.specialize()) {
    // True only if this pipeline was also the last one asked for and the system constants have not
    // gone up since. The exchange notes this request for the next.
    const bool same_constants = std::exchange(last_specialized_, draw.pipeline) == draw.pipeline;
    const SpecializationRequest request{*draw.pipeline,     draw.key,
                                        *draw.pixel_shader, draw.modifications.pixel,
                                        system_constants_,  same_constants};
    if (gpu::Pipeline* variant = SpecializedPipeline(parts_, request)) return variant;
  }
  return draw.pipeline->pipeline.get();
}

// Returns false so that a step can count its failure and end the draw in one statement.
bool DrawTranslator::Fail() {
  ++statistics_.failed;
  return false;
}

// The caller chooses the counter, for shaders or for pipelines. Such a draw is not counted as
// failed.
bool DrawTranslator::SkipWhileCompiling(const PendingDraw& draw, uint32_t& counter) {
  ++counter;
  if (draw.inputs.steady_pass) ++statistics_.steady_draws_skipped;
  return false;
}

}  // namespace kestrane
