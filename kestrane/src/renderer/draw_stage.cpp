/*
 * Takes a draw command from the guest surfaces it names to a call of the draw path. The surfaces
 * become host targets first, since the inputs, the pass key and the main view's bookkeeping are
 * worked out from them. What a draw leaves behind for later ones, such as its write stamp, its run
 * of frames and the resolve it read, is kept in the targets themselves. Until the draw path
 * exists, ExecuteDraw does nothing.
 */
#include "kestrane/src/renderer/draw_stage.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <span>
#include <utility>

#include "common/byte_order.h"
#include "kestrane/src/capture/program_cache.h"
#include "kestrane/src/device/options.h"
#include "qorlith-sdk/src/base/log.h"
#include "qor/system/kernel_state.h"

namespace kestrane::renderer {
namespace {

// A pass is steady from its 17th frame in a row. It may sit out a few frames in between.
constexpr uint32_t kSteadyFrames = 17;
constexpr uint32_t kLongestSteadyGap = 4;

// Colour slots come before depth, so a depth target is returned only when no colour slot has a
// target.
RenderTarget* FirstTarget(const DrawTargets& targets) {
  const auto first = std::ranges::find_if(targets, [](auto* target) { return target != nullptr; });
  return first != targets.end() ? *first : nullptr;
}

}  // namespace

void DrawStage::ExecuteDraw(const Command& command) {
  // The flag is set before the result is known, so there is one attempt only: a failure is logged
  // once, and later draws leave at the null check below.
  if (!std::exchange(tried_draw_path_, true) && !CreateDrawPath()) {
    QOR_LOG_ERROR("[kestrane] could not set up the draw path; draws are skipped");
  }
  if (!core_.draw_path) return;

  const DrawTargets targets = TargetsFor(command);
  if (core_.pass_timer.enabled()) core_.pass_timer.CountDraw(PassOf(command, targets));
  DrawInputs inputs = InputsFor(targets);
  main_view_.FillInputs(inputs);
  main_view_.FillLateJitter(command, inputs);
  main_view_.BeforeDraw(targets);
  core_.draw_path->Draw(command, targets, inputs);
  main_view_.AfterDraw(command, targets);
  // After the draw, which binds the textures, and before the next one, whose TargetsFor may carry
  // colour into depth on the strength of this note.
  NoteSourceResolve(targets);
  if (core_.settings.frame_generation && !core_.settings.present_with_swaps &&
      core_.profile.overlay_motion && main_view_.ended()) {
    RecordOverlayMotion(command);
  }
}

// The path is built in a local and moved into the core only once Initialize has succeeded, so a
// failure leaves core_.draw_path null.
bool DrawStage::CreateDrawPath() {
  const qor::system::KernelState* kernel = qor::system::kernel_state();
  if (!kernel || !kernel->memory()) return false;
  platform::Path storage_base;
  // The storage base stays empty if the option is off or there is no cache folder. Otherwise the
  // title gets its own folder, in eight hex digits: 0x4D53 gives 00004D53.
  if (cvars::kestrane_pipeline_storage() && !cache_folder_.empty()) {
    storage_base = cache_folder_ / "kestrane" / fmt::format("{:08X}", kernel->title_id());
  }

  auto path = std::make_unique<DrawPath>();
  if (!path->Initialize(*core_.device, core_.registers, *kernel->memory(), core_.resolved_textures,
                        core_.settings.scales.normal, storage_base)) {
    return false;
  }
  // The callback holds a pointer to this stage, which must live as long as the path can call it.
  path->SetLookAhead([this] { look_ahead_.UploadComingDraws(); });
  path->SetConstantCorrections(core_.profile);
  core_.draw_path = std::move(path);
  return true;
}

DrawTargets DrawStage::TargetsFor(const Command& command) {
  const TargetUse use =
      HasColorSurface(command) ? TargetUse::kNotShadow : TargetUse::kDepthOnlyDraw;
  DrawTargets targets{};
  for (size_t slot = 0; slot < targets.size(); ++slot) {
    if (command.surfaces[slot].address == 0) continue;
    const GuestSurface surface = edram_.WithTiledArea(command.surfaces[slot]);
    targets[slot] = edram_.TargetFor(surface, use);
    if (targets[slot] && surface.is_depth) edram_.CarryColorIntoDepth(surface, *targets[slot]);
  }
  // Stamped only after all slots are looked up. The carry above compares stamps, and a colour
  // target stamped in that loop would pass for one written after the depth.
  for (RenderTarget* target : targets) {
    if (target) edram_.Stamp(*target);
  }
  return targets;
}

DrawInputs DrawStage::InputsFor(const DrawTargets& targets) {
  DrawInputs inputs{.tiling = edram_.tiling(),
                    .prepared_ahead = look_ahead_.Prepared(),
                    .widen = widen_,
                    .output_size = core_.settings.output};

  // What is drawn off screen may be drawn only once, so a skipped draw would be missed for good.
  RenderTarget* first = FirstTarget(targets);
  if (first && !core_.settings.IsOutputSize(first->guest_width, first->guest_height)) {
    // The count is the left operand, so that runs are followed even while the option is off.
    inputs.steady_pass = CountSteadyPass(*first) && cvars::kestrane_skip_steady_passes();
    inputs.wait_pipelines = !inputs.steady_pass && cvars::kestrane_wait_offscreen_pipelines();
  }
  return inputs;
}

PassKey DrawStage::PassOf(const Command& command, const DrawTargets& targets) const {
  using namespace qor::graphics;
  const bool rects = core_.registers.Get<reg::DrawInitiator>().primitive_type ==
                     xenos::PrimitiveType::kRectangleList;
  PassKey key = {.kind = PassKind::kDraws};
  if (rects) key.flags |= PassKey::kRects;
  if (main_view_.in_view()) key.flags |= PassKey::kInView;
  if (main_view_.ended()) key.flags |= PassKey::kAfterView;
  const RenderTarget* target = FirstTarget(targets);
  // Without a target, the size, the format and the program hash keep their defaults.
  if (!target) return key;

  if (target->is_depth) key.flags |= PassKey::kDepth;
  if (target->kind == TargetKind::kReduced) key.flags |= PassKey::kReduced;
  if (target->kind == TargetKind::kShadow) key.flags |= PassKey::kShadow;
  if (target->kind == TargetKind::kNative) key.flags |= PassKey::kNative;
  key.width = target->host_width;
  key.height = target->host_height;
  key.format = target->host_format;
  // The game's full-screen effects differ in nothing else.
  if (rects && command.pixel_program &&
      core_.settings.IsOutputSize(target->guest_width, target->guest_height)) {
    key.pixel_program_hash = command.pixel_program->hash;
  }
  return key;
}

// Counts frames, not draws: a second draw in the same frame has a gap of 0 and changes nothing.
// Drawn in frames 10 and 14, a target keeps its run (gap 4); drawn in 10 and 15, it starts again
// at 1. Frames sat out add nothing, so a target drawn every fourth frame from frame 10 is steady
// at frame 74.
bool DrawStage::CountSteadyPass(RenderTarget& target) const {
  const uint32_t gap =
      core_.frames_ended - std::exchange(target.last_drawn_frame, core_.frames_ended);
  if (gap > kLongestSteadyGap || target.frames_drawn_in_a_row == 0) {
    target.frames_drawn_in_a_row = 1;
  } else if (gap != 0) {
    ++target.frames_drawn_in_a_row;
  }
  return target.frames_drawn_in_a_row >= kSteadyFrames;
}

// For Edram::CarryColorIntoDepth.
void DrawStage::NoteSourceResolve(const DrawTargets& targets) {
  const uint32_t address = core_.draw_path->TakeBoundResolveAddress();
  const ResolvedTexture* source = address ? core_.resolved_textures.Find(address) : nullptr;
  // Each draw rewrites the note, with zeros if it read no known resolve. The sequence is kept
  // beside the address because a later resolve may reuse the address.
  for (RenderTarget* target : std::span(targets).first(kColorSurfaceCount)) {
    if (!target) continue;
    target->source_resolve_address = source ? address : 0;
    target->source_resolve_sequence = source ? source->resolve_sequence : 0;
  }
}

// The first two words of each vertex are its position in the 2D layer, as big-endian floats.
void DrawStage::RecordOverlayMotion(const Command& command) {
  using namespace qor::graphics;
  const reg::DrawInitiator initiator = core_.registers.Get<reg::DrawInitiator>();
  const uint32_t count = initiator.index_count;
  if (command.inline_range_count != 1 || !command.vertex_program ||
      command.vertex_program->microcode.empty() || count == 0) {
    return;
  }
  const InlineRange& range = command.InlineRanges()[0];
  const uint32_t stride = range.size / count;
  constexpr uint32_t kPositionBytes = 2 * sizeof(float);
  // With 4 vertices in 80 bytes the stride is 20. The division rounds down, so count strides never
  // exceed the range, and this check keeps the range inside the inline bytes. The offset is
  // widened first, lest the sum wrap in 32 bits.
  if (stride < kPositionBytes || size_t{range.offset} + range.size > command.inline_bytes.size()) {
    return;
  }
  overlay_positions_.resize(size_t{count} * 2);
  const uint8_t* vertex = command.inline_bytes.data() + range.offset;
  for (uint32_t i = 0; i < count; ++i, vertex += stride) {
    overlay_positions_[2 * i] = common::LoadBig<float>(vertex);
    overlay_positions_[2 * i + 1] = common::LoadBig<float>(vertex + sizeof(float));
  }

  const auto primitive_type = static_cast<uint32_t>(initiator.primitive_type);
  // Hashed as raw bytes, so there must be no padding: two 8-byte and four 4-byte members make 32,
  // with the zero in the place of what would be padding. The positions are left out, so a draw
  // that only moves keeps its key.
  struct {
    uint64_t vertex_program, pixel_program;
    uint32_t count, stride, primitive_type, zero;
  } const key_record = {command.vertex_program->hash,
                        command.pixel_program ? command.pixel_program->hash : 0,
                        count,
                        stride,
                        primitive_type,
                        0};
  static_assert(sizeof(key_record) == 32);
  core_.overlay_motion.RecordDraw(XXH3_64bits(&key_record, sizeof(key_record)),
                                  command.vertex_program->hash, primitive_type, overlay_positions_,
                                  count);
}

}  // namespace kestrane::renderer
