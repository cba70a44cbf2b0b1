// Makes at most one host draw of the guest draw in the register file. DrawPath is its public face.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>

#include "kestrane/src/capture/profile.h"
#include "kestrane/src/pipelines/draw_state.h"
#include "kestrane/src/renderer/draw/constant_block.h"
#include "kestrane/src/renderer/draw/device_operations.h"
#include "kestrane/src/renderer/draw/draw_inputs.h"
#include "kestrane/src/renderer/draw/draw_parts.h"
#include "kestrane/src/renderer/draw/draw_rules.h"
#include "kestrane/src/renderer/draw/fetch_constant_uploads.h"
#include "kestrane/src/renderer/draw/float_constants.h"
#include "kestrane/src/renderer/draw/motion_draws.h"
#include "kestrane/src/renderer/draw/pipeline_binder.h"
#include "kestrane/src/renderer/draw/register_snapshot.h"
#include "kestrane/src/renderer/draw/system_constants.h"
#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/util/viewport.h"

namespace kestrane {

// Where a draw lands in its first target.
struct DrawArea {
  qor::graphics::draw_util::HostViewportParams viewport;  // Both in the game's pixels.
  qor::graphics::draw_util::PixelRect scissor;
  gpu::Viewport host_viewport;  // Both in the target's pixels.
  gpu::Rect host_scissor;
  bool empty = true;  // Nothing can be drawn.
  uint32_t version = 0;  // Counts the derivations.
};

// A draw on its way through the steps; each fills in the next group.
struct PendingDraw {
  const renderer::Command& command;
  const DrawTargets& offered_targets;
  const DrawInputs& inputs;
  const bool multisampled;  // In the game.
  const bool prepared_ahead;
  const uint64_t uploads_before;

  GuestDrawState state;
  GuestShader* vertex_shader = nullptr;
  GuestShader* pixel_shader = nullptr;  // Null also when it can have no effect.

  qor::graphics::ProcessedDraw primitive{};
  gpu::Topology topology{};

  Modifications modifications{};
  gpu::Shader* host_vertex_shader = nullptr;
  gpu::Shader* host_pixel_shader = nullptr;
  std::optional<Timing::Clock::time_point> waiting_since{};

  UsedTargets targets{};

  PipelineKey key{};
  bool blended_by_alpha = false;
  PipelineCache::Pipeline* pipeline = nullptr;

  const DrawArea* area = nullptr;

  uint32_t fetch_mask = 0;  // The textures of both shaders.
  gpu::BindingSet* bindings = nullptr;
  uint32_t kept_index = PipelineBinder::kNotKept;  // Which of the binder's recent bindings it is.
};

class DrawTranslator {
 public:
  // The parts are initialized. Reads and logs the option kestrane_alpha_to_coverage.
  explicit DrawTranslator(DrawParts& parts);

  void SetLookAhead(std::function<void()> look_ahead) { look_ahead_ = std::move(look_ahead); }
  void SetConstantCorrections(const Profile& profile) { float_constants_.SetCorrections(profile); }

  bool Draw(const renderer::Command& command, const DrawTargets& targets, const DrawInputs& inputs);
  // See DrawPath::NoteRegisterWrites.
  void NoteRegisterWrites(RegisterGroups written) {
    pixel_matters_registers_.Note(written);
    primitive_registers_.Note(written);
    modification_registers_.Note(written);
    pipeline_registers_.Note(written);
    area_registers_.Note(written);
    system_registers_.Note(written);
    bool_loop_written_ |= (written & kBoolLoopGroups) != 0;
    written_since_steady_ |= written;
  }
  const VertexConstants& vertex_constants() const { return vertex_constants_; }
  DrawViewReport& view_report() { return view_; }
  MotionDraws& motion_draws() { return motion_draws_; }

  // Somebody else has written the constant buffers, or their frame has ended.
  void ForgetUploadedConstants();
  // All that DrawInputs::prepared_ahead promises has just been requested.
  void NoteUploadAhead() { ahead_overwritten_ = false; }

 private:
  // Where alpha to coverage becomes alpha blending; elsewhere the shader dithers.
  enum class AlphaBlending { kNowhere, kOnMultisampled, kEverywhere };

  struct Warnings {
    bool vertex_export = false;
    bool pixel_export = false;
    bool primitive_processing = false;
    bool host_primitive = false;
    bool sample_counts = false;
    bool target_scales = false;
    bool pipeline_creation = false;
  };

  struct SteadyRecord;

  // The steps, in their order. One that returns false ends the draw, and has counted why.
  bool DrawInternal(PendingDraw& draw);
  // The steady path: a draw that changes nothing but float constants and textures since the last
  // draw recorded, which is made from what that draw found.
  bool StaysSteady(const renderer::Command& command, const DrawTargets& targets,
                   const DrawInputs& inputs);
  bool SameVertexFetches() const;
  bool SameKeptTargets() const;
  static bool SameTargets(const DrawTargets& a, const DrawTargets& b);
  static bool SameInputs(const DrawInputs& a, const DrawInputs& b);
  // Whether a draw of indices in memory processes them as the record's draw did.
  bool SamePrimitive(const DrawInputs& inputs);
  bool DrawSteady(const DrawInputs& inputs, uint64_t uploads_before);
  // The record's vertices, textures and any index upload; a steady draw has no captured ranges.
  void RequestSteadyMemory(const SteadyRecord& steady, const DrawInputs& inputs,
                           uint64_t uploads_before);
  // The record's pipeline while its ready variant still follows the system constants.
  gpu::Pipeline* SteadyHostPipeline(const PendingDraw& draw, gpu::Pipeline* recorded);
  // After a draw was recorded on the full path, with `host` as it was recorded.
  void KeepSteadyRecord(const PendingDraw& draw, const HostDraw& host);
  static void KeepTargets(SteadyRecord& steady, const UsedTargets& targets);
  // Whether the pixel shader matters is asked again only when the shader or one of its registers
  // has changed.
  bool FindShaders(PendingDraw& draw);
  // Processed again unless the last draw had automatic indices and none of their registers has
  // changed since, in the same frame.
  bool ProcessPrimitive(PendingDraw& draw);
  // The modifications are derived again, and the host shaders looked up again, only when one of
  // kModificationRegisters, a guest shader or the primitive's vertex kind has changed, or while a
  // host shader is still compiling.
  bool FindHostShaders(PendingDraw& draw);
  // The last draw's targets and pipeline, when nothing that chose them has changed since.
  bool ReuseTargetsAndPipeline(PendingDraw& draw);
  bool ChooseTargets(PendingDraw& draw);
  bool FindPipeline(PendingDraw& draw);
  bool AwaitPipeline(PendingDraw& draw);
  // Derived again only when a register of kAreaRegisters, the first target or another input of
  // AreaInputs has changed.
  bool FindViewportAndScissor(PendingDraw& draw);
  void RequestGuestMemory(PendingDraw& draw);
  // The texture constants are filled in again only when the readings of the textures or their
  // slots differ from those last filled in.
  bool BindTextures(PendingDraw& draw);
  void UploadConstants(PendingDraw& draw);
  // The system constants are filled in again only when a register of kSystemConstantRegisters or
  // an input of SystemInputs has changed, and the bool and loop constants are compared with those
  // uploaded only when one of them was written.
  void UploadSharedBlocks(const PendingDraw& draw);
  // The float and fetch constants, which are the draw's own.
  void UploadDrawConstants(const PendingDraw& draw);
  bool Record(PendingDraw& draw);
  // The main view's camera, perspective and jitter, before the draw is recorded.
  void AnswerViewQuestions(const PendingDraw& draw, gpu::Viewport& viewport);
  // Matches a jittered draw with the last frame's: the camera vote, and a motion draw if it moved.
  void FollowMotion(const PendingDraw& draw, const HostDraw& host);
  bool MovesWithCamera(const Matrix& reprojection, renderer::GuestSize output);

  void LogDraw(const PendingDraw& draw);
  bool BlendsByAlpha(const PendingDraw& draw) const;
  PipelineCache::Pipeline* LookUpPipeline(const PendingDraw& draw);
  void CountWait(const PendingDraw& draw);
  // Keeps these as what the texture constants are filled in from; true when they differ from the
  // last kept, so that the constants must be filled in again.
  bool NoteTextureReadings(std::span<const DrawBindings::Reading> readings, uint32_t fetch_mask);
  void UploadFetchConstants(const PendingDraw& draw);
  // `copied` is the shader whose packed constants vertex_constants_ holds, if any.
  void UploadFloatConstants(const PipelineCache::Stage& stage, const GuestShader* copied);
  gpu::Pipeline* HostPipeline(const PendingDraw& draw);
  // Both return false.
  bool Fail();
  bool SkipWhileCompiling(const PendingDraw& draw, uint32_t& counter);

  DrawParts& parts_;
  qor::graphics::RegisterFile& registers_;
  DrawStatistics& statistics_;
  AlphaBlending alpha_blending_ = AlphaBlending::kOnMultisampled;
  std::function<void()> look_ahead_;
  // Captured bytes have since replaced some of what was uploaded ahead.
  bool ahead_overwritten_ = false;
  // Each draw's registers describe the host's surface, which in a tiled pass has other window
  // registers than the game's. Those writes are not noted, but when tiling starts or ends the
  // registers that they change are, as if the game had written them.
  bool last_draw_tiled_ = false;

  // Whether the last draw's pixel shader could have an effect.
  RegisterSnapshot<qor::graphics::draw_util::kPixelShaderMattersRegisters.size()>
      pixel_matters_registers_{qor::graphics::draw_util::kPixelShaderMattersRegisters};
  const GuestShader* pixel_asked_ = nullptr;
  bool pixel_matters_ = false;

  // The last draw's primitive.
  RegisterSnapshot<qor::graphics::PrimitiveProcessor::kAutomaticIndexRegisters.size()>
      primitive_registers_{qor::graphics::PrimitiveProcessor::kAutomaticIndexRegisters};
  qor::graphics::ProcessedDraw last_primitive_;
  uint32_t primitive_version_ = 0;  // Counts the changes of last_primitive_.
  // The frame of the last draw, if its indices were automatic.
  std::optional<uint64_t> automatic_primitive_frame_;

  // The inputs of the last draw's shader modifications, and what they gave.
  struct ModificationInputs {
    const GuestShader* vertex_shader = nullptr;
    const GuestShader* pixel_shader = nullptr;
    qor::graphics::HostVertexKind vertex_kind{};
    bool operator==(const ModificationInputs&) const = default;
  };
  RegisterSnapshot<kModificationRegisters.size()> modification_registers_{kModificationRegisters};
  ModificationInputs modification_inputs_;
  Modifications last_modifications_;
  // The host shaders of those modifications, once neither is pending.
  bool host_shaders_found_ = false;
  gpu::Shader* last_host_vertex_shader_ = nullptr;
  gpu::Shader* last_host_pixel_shader_ = nullptr;

  // What choosing the targets and the pipeline reads besides the registers of kPipelineRegisters.
  struct PipelineInputs {
    DrawTargets offered{};
    const GuestShader* pixel_shader = nullptr;
    const gpu::Shader* host_vertex_shader = nullptr;
    const gpu::Shader* host_pixel_shader = nullptr;
    uint32_t depth_control = 0;
    gpu::Topology topology{};
    bool polygonal = false;
    bool multisampled = false;
    bool operator==(const PipelineInputs&) const = default;
  };
  // Of the targets that the draw used: a target made where an old one was may differ.
  struct TargetFacts {
    gpu::Format format{};
    uint32_t sample_count = 0;
    TargetKind kind{};
    Scale scale;
    bool operator==(const TargetFacts&) const = default;
  };
  static TargetFacts FactsOf(const RenderTarget& target) {
    return {target.host_format, target.sample_count, target.kind, target.scale};
  }
  // Whether the last draw's targets are as they were.
  bool SameTargetFacts() const;
  // Those of draw_util::EffectiveColorMask, MakePipelineKey and BlendsByAlpha.
  static constexpr auto kPipelineRegisters = [] {
    namespace reg = qor::graphics::reg;
    std::array<uint32_t, kPipelineKeyRegisters.size() + 7> list{
        reg::RB_MODECONTROL, reg::RB_COLOR_INFO, reg::RB_COLOR1_INFO, reg::RB_COLOR2_INFO,
        reg::RB_COLOR3_INFO, reg::RB_COLOR_MASK, reg::RB_COLORCONTROL};
    std::ranges::copy(kPipelineKeyRegisters, list.end() - kPipelineKeyRegisters.size());
    return list;
  }();
  RegisterSnapshot<kPipelineRegisters.size()> pipeline_registers_{kPipelineRegisters};
  PipelineInputs pipeline_inputs_;
  bool pipeline_reusable_ = false;  // The last draw with those inputs found its pipeline.
  UsedTargets last_targets_;
  std::array<TargetFacts, gpu::kMaxColorTargets + 1> last_target_facts_{};  // Depth last.
  bool last_blended_by_alpha_ = false;

  PipelineKey last_key_;
  PipelineCache::Pipeline* last_pipeline_ = nullptr;
  PipelineBinder binder_{parts_};

  // What the last draw's viewport and scissor came from besides the registers of kAreaRegisters,
  // and what they gave.
  struct AreaInputs {
    Scale scale;
    uint32_t guest_width = 0;
    uint32_t guest_height = 0;
    bool depth_enable = false;
    bool pixel_shader_writes_depth = false;
    bool tiling = false;
    bool widen = false;
    bool half_pixel_offset = false;
    bool operator==(const AreaInputs&) const = default;
  };
  static constexpr auto kAreaRegisters = [] {
    namespace draw_util = qor::graphics::draw_util;
    std::array<uint32_t, draw_util::kHostViewportRegisters.size() +
                             draw_util::kScissorRegisters.size()>
        list{};
    std::ranges::copy(draw_util::kScissorRegisters,
                      std::ranges::copy(draw_util::kHostViewportRegisters, list.begin()).out);
    return list;
  }();
  RegisterSnapshot<kAreaRegisters.size()> area_registers_{kAreaRegisters};
  AreaInputs area_inputs_;
  DrawArea area_;
  // What the last draw's system constants came from besides the registers of
  // kSystemConstantRegisters and the textures.
  struct SystemInputs {
    uint32_t primitive_version = 0;
    uint32_t area_version = 0;
    Scale target_scale;
    bool polygonal = false;
    bool blended_by_alpha = false;
    bool writes_depth = false;
    bool operator==(const SystemInputs&) const = default;
  };
  static constexpr RegisterGroups kBoolLoopGroups =
      RegisterGroupsOf(qor::graphics::reg::SHADER_CONSTANT_BOOL_000_031,
                       sizeof(qor::graphics::XeBoolLoopConstants) / sizeof(uint32_t));
  RegisterSnapshot<kSystemConstantRegisters.size()> system_registers_{kSystemConstantRegisters};
  SystemInputs system_inputs_;
  XeSystemConstants system_constants_{};
  // What the texture constants among them were last filled in from; at first none.
  std::optional<uint32_t> filled_mask_;
  std::array<DrawBindings::Reading, qor::graphics::xenos::kTextureFetchConstantCount>
      filled_readings_{};
  // Since the blocks were last uploaded: the system constants may have changed, a bool or loop
  // constant was written.
  bool system_constants_filled_ = true;
  bool bool_loop_written_ = true;
  // The pipeline that last chose its specialized variant, unless the system constants have been
  // uploaded anew since.
  const PipelineCache::Pipeline* last_specialized_ = nullptr;
  FloatConstants float_constants_{registers_, parts_.bindings};
  VertexConstants vertex_constants_;
  DrawViewReport view_;
  MotionDraws motion_draws_{parts_};
  ConstantBlock<XeSystemConstants> system_block_{parts_.device, *parts_.system_constants};
  ConstantBlock<qor::graphics::XeBoolLoopConstants> bool_loop_block_{parts_.device,
                                                                     *parts_.bool_loop_constants};
  FetchConstantUploads fetch_uploads_{parts_.device, *parts_.fetch_constants};

  // What the last draw that the full path recorded found, while it holds for the draws after it.
  // It is made in place and can be neither copied nor moved: `draw` refers to `offered` and
  // `inputs`, which a copy would leave it referring to in the original.
  struct SteadyRecord {
    static constexpr size_t kMostVertexFetches = 16;

    SteadyRecord() = default;
    SteadyRecord(const SteadyRecord&) = delete;
    SteadyRecord& operator=(const SteadyRecord&) = delete;

    const Program* vertex_program = nullptr;
    const Program* pixel_program = nullptr;
    DrawTargets offered{};
    DrawInputs inputs;
    uint64_t frame = 0;
    uint32_t options = 0;  // qor::graphics::CvarCacheGeneration.
    bool processes_primitive = false;  // Its indices are not automatic.
    // A specialized variant follows the system constants, which a texture can change.
    bool specializable = false;
    // What the steady steps take from the draw, which are those of the full path after its vertex
    // and index requests; they read neither its command nor prepared_ahead nor uploads_before.
    std::optional<PendingDraw> draw;
    HostDraw host;
    // The targets that the draw used, as it found them: a target made where an old one was may
    // differ.
    struct KeptTarget {
      const RenderTarget* target = nullptr;
      const gpu::TextureView* view = nullptr;
      TargetFacts facts;
      uint32_t guest_width = 0;
      uint32_t guest_height = 0;
    };
    std::array<KeptTarget, gpu::kMaxColorTargets + 1> targets{};
    uint32_t target_count = 0;
    // The vertex shader's vertex fetch constants: their slots and words, and the memory that they
    // name.
    struct VertexFetch {
      uint32_t slot = 0;
      uint64_t words = 0;
    };
    std::array<VertexFetch, kMostVertexFetches> vertex_fetches{};
    uint32_t vertex_fetch_count = 0;
    std::array<qor::graphics::MemoryRange, kMostVertexFetches> vertex_ranges{};
    uint32_t vertex_range_count = 0;
  };
  static_assert(!std::is_copy_constructible_v<SteadyRecord> &&
                !std::is_move_constructible_v<SteadyRecord> &&
                !std::is_copy_assignable_v<SteadyRecord> &&
                !std::is_move_assignable_v<SteadyRecord>);
  // The command of the record's draw: the steady steps read none.
  const renderer::Command no_command_{};
  std::optional<SteadyRecord> steady_;
  RegisterGroups written_since_steady_ = 0;
  uint64_t draws_tagged_ = 0;  // HostDraw::tag.

  int32_t draws_logged_ = 0;
  Warnings warned_;
};

}  // namespace kestrane
