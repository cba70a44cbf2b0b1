/*
 * Turns guest microcode into analysed shaders on the calling thread, and queues jobs that make
 * host shaders from them on the compiler's workers. Get fills one map by hash and type; HostShader
 * fills the other by translation and queues the generic job. Variants go through FindReady, which
 * holds them back until the generic shader is done, because their jobs read its results. Each
 * answer comes from Poll, which looks at an entry's state without blocking.
 */
#include "kestrane/src/pipelines/shader_cache.h"

#include <xxhash.h>

#include <algorithm>
#include <thread>

#include "kestrane/src/device/options.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using qor::graphics::TranslatorFeatureSet;
using qor::graphics::TranslatorOptions;
using EntryState = ShaderCompiler::Entry::State;

// Starts with every feature off and turns on what the device has. The version checks run upwards
// and the later one overwrites: a 1.1 device gets SPIR-V 1.3, a 1.2 device 1.5, and a 1.0 device
// keeps the default.
TranslatorFeatureSet FeaturesOf(const gpu::Device& device) {
  TranslatorFeatureSet features(/*all=*/false);
  const gpu::ApiVersion version = device.info().api_version;
  if (version >= gpu::ApiVersion{1, 1}) features.spirv_version = qor::graphics::kSpirv1_3;
  if (version >= gpu::ApiVersion{1, 2}) features.spirv_version = qor::graphics::kSpirv1_5;
  features.max_storage_buffer_range = device.limits().max_storage_buffer_range;
  features.full_draw_index_uint32 = true;
  features.sample_rate_shading = device.features().sample_rate_shading;
  return features;
}

// Scales below 1 are raised to 1, so {0.5, 2} becomes {1, 2}. With the scale in the constants,
// `render_scale` is ignored here.
TranslatorOptions OptionsFor(std::array<float, 2> render_scale, bool scale_in_constants) {
  if (scale_in_constants) return {.render_scale_in_constants = true};
  return {.render_scale_x = std::max(render_scale[0], 1.0f),
          .render_scale_y = std::max(render_scale[1], 1.0f)};
}

// Few, because the game is running beside them.
uint32_t DefaultWorkerCount() {
  constexpr unsigned kThreadsForTwoWorkers = 4;
  // hardware_concurrency may return 0 when the count is unknown, which also gives one worker.
  return std::thread::hardware_concurrency() < kThreadsForTwoWorkers ? 1 : 2;
}

// The pointer is the key of translations_, so a modification has to lead to the same object each
// time.
ShaderCompiler::Translation* TranslationOf(GuestShader& shader, uint64_t modification) {
  return static_cast<ShaderCompiler::Translation*>(shader.TranslationForModification(modification));
}

HostShaderAnswer Poll(const ShaderCompiler::Entry& entry) {
  // The acquire pairs with the release store in ShaderCompiler::Work: whoever sees kReady also
  // sees the host shader and the list written before it. While the state is pending, `host` may be
  // in the middle of a write and must not be read.
  const EntryState state = entry.state.load(std::memory_order_acquire);
  return {state == EntryState::kReady ? entry.host.get() : nullptr, state == EntryState::kPending};
}

}  // namespace

uint64_t MicrocodeHash(std::span<const uint32_t> microcode) {
  return XXH3_64bits(microcode.data(), microcode.size_bytes());
}

void ShaderCache::Initialize(gpu::Device& device, std::array<float, 2> render_scale,
                             bool scale_in_constants, uint32_t worker_count) {
  const bool shared_layout = cvars::kestrane_resource_signature();
  // A variant takes the generic pipeline's bindings, which needs the shared layout.
  specialize_ = shared_layout && cvars::kestrane_specialize();
  const ShaderCompiler::Settings settings{.features = FeaturesOf(device),
                                          .options = OptionsFor(render_scale, scale_in_constants),
                                          .name_by_place = shared_layout,
                                          .specialize = specialize_};
  const bool sample_shading = settings.features.sample_rate_shading;
  QOR_LOG_INFO("[kestrane] sample rate shading {}: alpha to coverage on 1x targets {}",
               sample_shading ? "on" : "off",
               sample_shading ? "dithers in 2x2 as on the console (D138)" : "is off");
  QOR_LOG_INFO(
      "[kestrane] pixel shaders specialized to each draw's texture signs, swizzles and flags "
      "(D146): {}",
      specialize_ ? "on" : "off");
  // This translator stays with the cache's own thread; each worker makes another from the same
  // settings.
  translator_ =
      std::make_unique<qor::graphics::SpirvShaderTranslator>(settings.features, settings.options);
  compiler_ = std::make_unique<ShaderCompiler>(device, settings,
                                               worker_count ? worker_count : DefaultWorkerCount());
}

GuestShader* ShaderCache::Get(ShaderKind type, std::span<const uint32_t> microcode, uint64_t hash,
                              bool* failed) {
  // One lookup both finds and reserves the place. A failed analysis leaves its null there, so the
  // same microcode is not analysed again. The type is part of the key: one hash used as vertex and
  // as pixel shader makes two entries.
  const auto [place, is_new] = shaders_.try_emplace({hash, type});
  std::unique_ptr<GuestShader>& shader = place->second;
  if (is_new) {
    const auto start = Timing::Clock::now();
    shader = Analyze(type, microcode, hash);
    analyses_.AddSince(start);
    // Recorded only after a successful analysis, so microcode that fails is not stored by this
    // call.
    if (shader && storage_) storage_->RecordShader(type, hash, microcode);
  }
  // A later call for the same failed shader returns null too, but sets `failed` to false, so a
  // caller can count each failure once.
  if (failed) *failed = is_new && !shader;
  return shader.get();
}

std::unique_ptr<GuestShader> ShaderCache::Analyze(ShaderKind type,
                                                  std::span<const uint32_t> microcode,
                                                  uint64_t hash) {
  auto shader = std::make_unique<GuestShader>(type, hash, microcode, /*byte_swap=*/true);
  if (shader->AnalyzeUcode(scratch_)) return shader;
  QOR_LOG_ERROR("[kestrane] {} shader {:016X} ({} dwords): analysis failed: {}",
                type == ShaderKind::kVertex ? "vertex" : "pixel", hash, microcode.size(),
                shader->analysis_error());
  // The buffer is shared by all analyses; what the failed one left must not run into the next.
  scratch_.Reset();
  return nullptr;
}

// Null means either that the shader was never met or that its analysis failed.
GuestShader* ShaderCache::Find(ShaderKind type, uint64_t hash) const {
  const auto found = shaders_.find({hash, type});
  return found == shaders_.end() ? nullptr : found->second.get();
}

HostShaderAnswer ShaderCache::HostShader(GuestShader& shader, uint64_t modification) {
  Translation* translation = TranslationOf(shader, modification);
  const auto [place, is_new] = translations_.try_emplace(translation);
  // The queued job keeps a pointer to `generic` inside this map element. An unordered_map does not
  // move its elements when it grows, so the pointer holds as long as nothing is erased.
  HostShaders& hosts = place->second;
  if (is_new) {
    hosts.translation = translation;
    if (storage_) storage_->RecordTranslation(shader.type(), shader.ucode_hash(), modification);
    compiler_->Enqueue({Job::Kind::kTranslate, translation, &hosts.generic});
  }
  return Poll(hosts.generic);
}

// Looks up without inserting, so that asking for a variant early does not make HostShader believe
// its job is already queued. Once the generic entry is ready its worker no longer writes to it,
// and its list can be read without a lock.
ShaderCache::HostShaders* ShaderCache::FindReady(GuestShader& shader, uint64_t modification) {
  const auto found = translations_.find(TranslationOf(shader, modification));
  const bool ready = found != translations_.end() && Poll(found->second.generic).shader;
  return ready ? &found->second : nullptr;
}

const std::vector<uint32_t>* ShaderCache::SpecializationList(GuestShader& shader,
                                                             uint64_t modification) {
  const HostShaders* hosts = FindReady(shader, modification);
  // Null while the generic shader is pending or failed; an empty list means it is ready but has
  // nothing to specialize.
  return hosts ? &hosts->generic.list : nullptr;
}

HostShaderAnswer ShaderCache::SpecializedShader(GuestShader& shader, uint64_t modification,
                                                uint64_t key, std::span<const uint32_t> values) {
  HostShaders* hosts = FindReady(shader, modification);
  // The default answer is null and not pending, so the caller must not take it for a variant that
  // is on its way.
  if (!hosts || hosts->generic.list.empty()) return {};
  // Only the first request for a key queues a job. Later ones get that variant whatever their
  // `values` are, so the key must cover them all.
  const auto [place, is_new] = hosts->specialized.try_emplace(key);
  if (is_new) {
    compiler_->Enqueue({.kind = Job::Kind::kSpecialize,
                        .translation = hosts->translation,
                        .entry = &place->second,
                        .base = &hosts->generic,
                        .values = {values.begin(), values.end()},
                        .key = key});
    // Counts queued variants, also those that later fail.
    ++specialization_count_;
  }
  return Poll(place->second);
}

HostShaderAnswer ShaderCache::MotionShader(GuestShader& shader, uint64_t modification) {
  HostShaders* hosts = FindReady(shader, modification);
  if (!hosts) return {};
  if (!hosts->motion) {
    // Allocated on demand, since many translations may never be asked for motion; the pointer
    // being set marks the job as queued.
    hosts->motion = std::make_unique<Entry>();
    compiler_->Enqueue({Job::Kind::kMotion, hosts->translation, hosts->motion.get()});
  }
  return Poll(*hosts->motion);
}

ShaderCache::Stats ShaderCache::TakeStats() {
  return {std::exchange(analyses_, {}), compiler_->TakeTiming()};
}

}  // namespace kestrane
