/*
 * Builds the state behind the game's draws, passes each draw to the translator that works on it,
 * and ages it from frame to frame. Nearly all of it sits in one DrawParts, which Initialize
 * creates and sets up in order of dependency before the translator gets it. EndFrame closes the
 * frame for the caches and opens the next. AheadRanges and UploadAhead fill a batch in guest
 * memory that EndUploadAhead closes. The halts, NoteRegisterWrites and the destructor work without
 * parts or translator; the other public calls need a successful Initialize first.
 */
#include "kestrane/src/renderer/draw/draw_path.h"

#include "kestrane/src/device/options.h"
#include "kestrane/src/renderer/draw/draw_parts.h"
#include "kestrane/src/renderer/draw/draw_ranges.h"
#include "kestrane/src/renderer/draw/draw_translator.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/util/draw.h"

namespace kestrane {
namespace {

namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;

// The uploads write the buffer's slots as one array.
static_assert(sizeof(FetchConstantUploads::Slots) == sizeof(qor::graphics::XeFetchConstants));

bool InitializeCaches(DrawParts& parts) {
  if (!parts.guest_memory.Initialize()) return false;
  // The resolved textures outlive the parts and from here on hold a pointer into them. A failure
  // further down leaves it set, and the destructor takes it back.
  parts.resolved_textures.Attach(&parts.guest_memory);
  if (!parts.primitives.Initialize()) {
    QOR_LOG_ERROR("[kestrane] could not initialize primitive processing");
    return false;
  }
  parts.shader_cache.Initialize(parts.device.render_device(),
                                {parts.render_scale.x, parts.render_scale.y},
                                cvars::kestrane_scale_in_constants());
  return parts.guest_textures.Initialize() && parts.bindings.Initialize();
}

bool InitializePipelines(DrawParts& parts) {
  gpu::Device& device = parts.device.render_device();
  parts.system_constants =
      device.CreateConstantBuffer("Kestrane system constants", sizeof(XeSystemConstants));
  parts.bool_loop_constants = device.CreateConstantBuffer(
      "Kestrane bool/loop constants", sizeof(qor::graphics::XeBoolLoopConstants));
  parts.fetch_constants = device.CreateConstantBuffer("Kestrane fetch constants",
                                                      sizeof(qor::graphics::XeFetchConstants));
  parts.motion_constants =
      device.CreateConstantBuffer("Kestrane motion constants", sizeof(FloatConstant));
  if (!parts.system_constants || !parts.bool_loop_constants || !parts.fetch_constants ||
      !parts.motion_constants) {
    return false;
  }
  // The cache gets bare pointers while the parts own the buffers. DrawParts declares the buffers
  // before pipeline_cache, so they are destroyed after it.
  parts.pipeline_cache.Initialize(device,
                                  {.shared_memory = &parts.guest_memory.buffer(),
                                   .system_constants = parts.system_constants.get(),
                                   .bool_loop_constants = parts.bool_loop_constants.get(),
                                   .fetch_constants = parts.fetch_constants.get(),
                                   .motion_constants = parts.motion_constants.get()},
                                  parts.device.pipeline_library());
  return true;
}

// The host's cache is in place before stored_pipelines, which works through pipeline_cache, opens
// its storage. Each name is made on a copy of base: "saves/title" gives "saves/title.vkcache" and
// "saves/title.pipelines".
void OpenPipelineFiles(DrawParts& parts, const platform::Path& base) {
  gpu::Device& device = parts.device.render_device();
  const size_t cache_bytes =
      parts.pipeline_cache_file.Open(device, platform::Path(base).concat(".vkcache"));
  parts.pipeline_cache.set_pipeline_state_cache(parts.pipeline_cache_file.cache());
  parts.stored_pipelines.OpenStorage(platform::Path(base).concat(".pipelines"), device,
                                     cache_bytes);
}

}  // namespace

// Defaulted here because the header only forward-declares DrawParts and DrawTranslator, and
// unique_ptr needs the complete types to delete them.
DrawPath::DrawPath() = default;

// Recorded work may still use the parts, so it is flushed while they exist. The members then go in
// reverse order, translator_ before the parts it refers to.
DrawPath::~DrawPath() {
  if (!parts_) return;
  parts_->device.record_queue().Flush();
  parts_->resolved_textures.Attach(nullptr);
}

bool DrawPath::HaltShaderWorkers(std::chrono::steady_clock::time_point deadline) {
  return !parts_ || parts_->shader_cache.HaltCompilation(deadline);
}

bool DrawPath::HaltCacheSave(std::chrono::steady_clock::time_point deadline) {
  return !parts_ || parts_->pipeline_cache_file.HaltSaving(deadline);
}

bool DrawPath::Initialize(Device& device, RegisterFile& registers, qor::memory::Memory& memory,
                          ResolvedTextures& resolved_textures, Scale render_scale,
                          const platform::Path& storage_base) {
  device.record_queue().Flush();
  // The arguments fill the first five members in order; the default initializers of the later ones
  // read those, so the order matters.
  parts_ = std::make_unique<DrawParts>(device, registers, memory, resolved_textures, render_scale);
  if (!InitializeCaches(*parts_) || !InitializePipelines(*parts_)) return false;
  BeginTextureFrame();
  if (!storage_base.empty()) OpenPipelineFiles(*parts_, storage_base);
  translator_ = std::make_unique<DrawTranslator>(*parts_);
  return true;
}

void DrawPath::SetLookAhead(std::function<void()> look_ahead) {
  translator_->SetLookAhead(std::move(look_ahead));
}

void DrawPath::SetConstantCorrections(const Profile& profile) {
  translator_->SetConstantCorrections(profile);
}

// Without a translator nothing has been derived from the registers yet, so an early write can be
// ignored.
void DrawPath::NoteRegisterWrites(RegisterGroups written) {
  if (translator_) translator_->NoteRegisterWrites(written);
}

bool DrawPath::Draw(const renderer::Command& command, const DrawTargets& targets,
                    const DrawInputs& inputs) {
  return translator_->Draw(command, targets, inputs);
}

uint32_t DrawPath::TakeBoundResolveAddress() {
  return parts_->bindings.TakePackedSource();
}

const VertexConstants& DrawPath::vertex_constants() const {
  return translator_->vertex_constants();
}

CameraVote& DrawPath::camera_vote() {
  return parts_->camera_vote;
}

// The motion draws are recorded outside Draw, so the remembered state is dropped afterwards, even
// when nothing was drawn.
uint32_t DrawPath::DrawKeptMotion(gpu::TextureView* motion, gpu::TextureView* depth,
                                  const std::optional<Matrix>& camera_motion,
                                  renderer::GuestSize output) {
  const uint32_t drawn = translator_->motion_draws().Draw(motion, depth, camera_motion, output);
  ForgetBoundState();
  return drawn;
}

DrawViewReport& DrawPath::view_report() {
  return translator_->view_report();
}

void DrawPath::ForgetBoundState() {
  parts_->bindings.Invalidate();
  translator_->ForgetUploadedConstants();
}

// On false, `ranges` is left as it was. True may still append nothing, and a buffer that several
// draws share is appended for each of them.
bool DrawPath::AheadRanges(const Program* vertex_program, const RegisterFile& scratch,
                           std::vector<MemoryRange>& ranges) {
  if (!vertex_program || vertex_program->microcode.empty()) return false;
  const GuestShader* shader = parts_->shaders.FindKnown(ShaderKind::kVertex, *vertex_program);
  if (!shader) return false;

  // One bad range would cost the whole request.
  const auto append = [&ranges](MemoryRange range) {
    if (range.length != 0 && range.InPhysicalMemory()) ranges.push_back(range);
  };
  ForEachVertexBuffer(*shader, scratch, append);
  // The base is rounded down to a whole index: 6 indices of 2 bytes at 0x1003 become 12 bytes from
  // 0x1002.
  if (const std::optional<MemoryRange> indices = IndexBufferRange(scratch)) append(*indices);
  return true;
}

// The batch is opened even when there is nothing to request, so every call pairs with one
// EndUploadAhead. Only calls that request something enter the statistics.
void DrawPath::UploadAhead(std::span<const MemoryRange> ranges, uint32_t draws) {
  parts_->guest_memory.BeginBatch();
  translator_->NoteUploadAhead();
  if (ranges.empty()) return;
  parts_->guest_memory.RequestRanges(ranges);
  ++parts_->statistics.ahead_batches;
  parts_->statistics.ahead_draws += draws;
}

void DrawPath::EndUploadAhead() {
  parts_->guest_memory.EndBatch();
}

void DrawPath::EndFrame(bool view_continues) {
  translator_->motion_draws().Clear();
  if (!view_continues) parts_->object_motion.EndFrame();
  parts_->stored_pipelines.EndFrame();
  // Comes after stored_pipelines has ended its frame, so that all_requested() takes this frame's
  // work into account.
  parts_->pipeline_cache_file.EndFrame(parts_->stored_pipelines.all_requested());

  parts_->primitives.BeginFrame();
  parts_->guest_memory.BeginFrame();
  BeginTextureFrame();
  ForgetBoundState();

  const uint64_t frame = parts_->device.frames_executed();
  DropExcessBindingSets(frame);
  // The sweep's interval is also its limit for disuse, so each sweep looks back as far as the one
  // before.
  if (frame % kSweepInterval == 0) ReleaseUnusedTextures(frame);
}

// The first argument numbers the frame about to be recorded: after 41 executed frames it is 42.
// The second tells how far the GPU has got.
void DrawPath::BeginTextureFrame() {
  const Device& device = parts_->device;
  parts_->guest_textures.BeginFrame(device.frames_executed() + 1,
                                    device.frame_fence().CompletedValue());
}

void DrawPath::DropExcessBindingSets(uint64_t frame) {
  constexpr uint32_t kMaxBindingSets = 16384;
  constexpr uint64_t kUnusedFrames = 8;
  // A threshold for cleaning up, not a hard cap: 16384 sets are left alone, and at 16385 only
  // those out of use for 8 frames go, so the count can stay above it.
  if (parts_->pipeline_cache.binding_set_count() <= kMaxBindingSets) return;
  const uint32_t dropped = parts_->pipeline_cache.DropBindingSets(frame, kUnusedFrames);
  // The order matters: a pass that dropped nothing must not use up the one warning. Later passes
  // still drop sets, silently.
  if (dropped == 0 || std::exchange(binding_sets_logged_, true)) return;
  QOR_LOG_WARN(
      "[kestrane] frame {}: over {} binding sets kept; {} not used in {} frames dropped (D111, "
      "logged once)",
      frame, kMaxBindingSets, dropped, kUnusedFrames);
}

void DrawPath::ReleaseUnusedTextures(uint64_t frame) {
  const PipelineCache::Released released =
      parts_->pipeline_cache.ReleaseTextures(frame, kSweepInterval);
  if (released.pipelines == 0 && released.binding_sets == 0) return;
  QOR_LOG_INFO(
      "[kestrane] frame {0}: {1} pipelines not drawn in {2} frames let go of their textures, {3} "
      "binding sets not used in {2} frames dropped (D111); {4} textures only they held freed ({5} "
      "MB)",
      frame, released.pipelines, kSweepInterval, released.binding_sets, released.textures,
      released.bytes >> 20);
}

DrawPath::Statistics DrawPath::TakeStatistics() {
  // Taking the counts also resets them. Figures read through calls without "Take", such as
  // unwatched_pages() and binding_set_count(), are levels at this moment, not sums since the last
  // call.
  Statistics taken = std::exchange(parts_->statistics, {});

  GuestMemory& memory = parts_->guest_memory;
  const GuestMemory::UploadStatistics uploads = memory.TakeUploadStatistics();
  taken.copies += uploads.uploads;
  taken.copies_without_barrier = uploads.writes_without_barrier;
  taken.bytes_uploaded = uploads.bytes_uploaded;
  taken.bytes_unchanged = uploads.bytes_unchanged;
  taken.bytes_compared = uploads.bytes_compared;
  taken.unwatched_pages = memory.unwatched_pages();
  const ObjectMotion::Statistics motion = parts_->object_motion.TakeStatistics();
  taken.motion_matched_keys = motion.matched_keys;
  taken.motion_matched_draws = motion.matched_draws;
  taken.unwatched_copy_bytes = memory.committed_copy_bytes();

  parts_->bindings.TakeCounts(taken);
  taken.variables_set += parts_->pipeline_cache.TakeBindingWrites();
  taken.binding_sets_kept = parts_->pipeline_cache.binding_set_count();
  taken.pipeline_creations = parts_->pipeline_cache.TakeCreationStats();

  const ShaderCache::Stats shaders = parts_->shader_cache.TakeStats();
  taken.shader_analyses = shaders.analyses;
  taken.shader_translations = shaders.jobs;
  return taken;
}

GuestMemory::WatchStatistics DrawPath::TakeGuestMemoryCounters() {
  return parts_->guest_memory.TakeWatchStatistics();
}

GuestTextures::Statistics DrawPath::TextureStatistics() const {
  return parts_->guest_textures.statistics();
}

uint64_t DrawPath::ShaderCount() const {
  return parts_->shader_cache.ShaderCount();
}

uint64_t DrawPath::PipelineCount() const {
  return parts_->pipeline_cache.pipeline_count();
}

uint64_t DrawPath::SpecializedShaderCount() const {
  return parts_->shader_cache.SpecializationCount();
}

uint32_t DrawPath::SpecializedPipelineCount() const {
  return parts_->pipeline_cache.specialized_pipelines();
}

// Goes by the effective depth control, not the raw register. A draw without a depth test is not
// translucent here, however it blends.
bool DrawIsTranslucent(const qor::graphics::RegisterFile& registers) {
  const reg::DepthControl depth = qor::graphics::draw_util::EffectiveDepthControl(registers);
  return depth.depth_enable && !depth.depth_write && DrawBlendsIntoFirstTarget(registers);
}

// The low four bits of the mask are target 0's channels: a mask of 0xF0 writes only target 1 and
// gives false. With 0xF, factors one and zero under add are a copy, while one and one are a blend.
// Only the colour factors count; a blend in alpha alone passes for a copy.
bool DrawBlendsIntoFirstTarget(const qor::graphics::RegisterFile& registers) {
  constexpr uint32_t kFirstTargetMask = 0xF;
  const auto blend = registers.Get<reg::BlendControl>();
  const bool copies = blend.color_src == xenos::BlendFactor::kOne &&
                      blend.color_dst == xenos::BlendFactor::kZero &&
                      blend.color_op == xenos::BlendOp::kAdd;
  return (registers[reg::RB_COLOR_MASK] & kFirstTargetMask) != 0 && !copies;
}

}  // namespace kestrane
