/*
 * Runs a queue of shader jobs on worker threads. A worker takes a job under the mutex, runs it
 * unlocked, stores the host shader in the job's entry and then publishes the entry's state. A
 * translate job makes the SPIR-V words; motion and specialize jobs derive new words from them, so
 * they may be queued only after the translation has been seen ready. All three end in
 * CreateHostShader, and a null result marks the entry failed.
 */
#include "kestrane/src/pipelines/shader_compiler.h"

#include <fmt/format.h>

#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "kestrane/src/pipelines/resource_names.h"
#include "kestrane/src/spirv/motion_vertex.h"
#include "kestrane/src/spirv/names.h"
#include "kestrane/src/spirv/specialization.h"
#include "platform/threads.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using qor::graphics::ShaderKind;
using qor::graphics::SpirvShaderTranslator;
using qor::graphics::XeSystemConstants;
using Translation = ShaderCompiler::Translation;

constexpr std::string_view kSystemConstantsVariable = "xe_uniform_system_constants";

// A member's bytes as a half-open range: one of 4 bytes at offset 16 gives {16, 20}.
#define MEMBER_RANGE(member)                                                    \
  ByteRange {                                                                   \
    offsetof(XeSystemConstants, member),                                        \
        offsetof(XeSystemConstants, member) + sizeof(XeSystemConstants::member) \
  }
// The system constants that seldom differ between the draws of one pipeline.
constexpr ByteRange kSpecializationRanges[] = {
    MEMBER_RANGE(flags),
    MEMBER_RANGE(textures_resolution_scaled),
    MEMBER_RANGE(texture_swizzled_signs),
    MEMBER_RANGE(texture_swizzles),
};
#undef MEMBER_RANGE

bool IsVertex(const Translation& translation) {
  return translation.shader().type() == ShaderKind::kVertex;
}

const StagePlaces& PlacesOf(const Translation& translation) {
  return kStagePlaces[IsVertex(translation) ? kVertexStage : kPixelStage];
}

std::string NameOf(const Translation& translation) {
  // The hash and the modification are decimal here but hexadecimal in the translation errors: 255
  // in a name is 00000000000000FF there.
  return fmt::format("{} {} mod {}", IsVertex(translation) ? "VS" : "PS",
                     translation.shader().ucode_hash(), translation.modification());
}

// A translation can fail by throwing or by ending up invalid, and both reach the error below. The
// exception is caught because one that left a worker's thread function would end the process.
bool TranslateOrLog(SpirvShaderTranslator& translator, Translation& translation) {
  try {
    translator.TranslateAnalyzedShader(translation);
    if (translation.is_valid()) return true;
  } catch (const std::exception& error) {
    QOR_LOG_ERROR("[kestrane] translation threw: {}", error.what());
  }
  QOR_LOG_ERROR("[kestrane] {} shader {:016X} (modification {:016X}): translation failed",
                IsVertex(translation) ? "vertex" : "pixel", translation.shader().ucode_hash(),
                translation.modification());
  return false;
}

}  // namespace

ShaderCompiler::ShaderCompiler(gpu::Device& device, const Settings& settings, uint32_t worker_count)
    : device_(device), settings_(settings) {
  for (uint32_t i = 0; i < worker_count; ++i) {
    workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
  }
}

ShaderCompiler::~ShaderCompiler() {
  // All at once: else the others would go on taking jobs while one is joined.
  const std::lock_guard lock(job_mutex_);
  // The stop is requested under the mutex, so it cannot slip in between a worker's check of its
  // condition and its wait, where the wake-up would be lost. The jthreads join later, when
  // workers_ is destroyed and the lock is already released. Jobs still queued are dropped.
  for (std::jthread& worker : workers_) worker.request_stop();
  job_ready_.notify_all();
}

void ShaderCompiler::Enqueue(Job job) {
  {
    const std::lock_guard lock(job_mutex_);
    job_queue_.push_back(std::move(job));
  }
  // Notified after unlocking, so the woken worker does not run straight into a held mutex.
  job_ready_.notify_one();
}

// Stops the workers from taking jobs and waits for the running ones until the deadline. Entries
// whose jobs are still queued stay pending for good.
bool ShaderCompiler::Halt(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(job_mutex_);
  for (std::jthread& worker : workers_) worker.request_stop();
  job_ready_.notify_all();
  // The wait releases the mutex, which workers need in order to report their jobs done. `idle` is
  // false if the deadline came first.
  const bool idle = job_done_.wait_until(lock, deadline, [&] { return running_jobs_ == 0; });
  // A worker must take the mutex once more to leave its wait and see the stop, so joining with the
  // lock held would hang.
  lock.unlock();
  return platform::JoinIfFinished(workers_, idle);
}

Timing ShaderCompiler::TakeTiming() {
  const std::lock_guard lock(job_mutex_);
  return std::exchange(timing_, {});
}

void ShaderCompiler::Work(std::stop_token stop) {
  platform::SetThreadName("Kestrane shaders");
  // One for each worker, so that no translator is used by two threads.
  SpirvShaderTranslator translator(settings_.features, settings_.options);
  std::unique_lock lock(job_mutex_);
  while (true) {
    job_ready_.wait(lock, [&] { return stop.stop_requested() || !job_queue_.empty(); });
    // Checked before the queue, so a stop wins even when jobs are waiting.
    if (stop.stop_requested()) return;
    const Job job = std::move(job_queue_.front());
    job_queue_.pop_front();
    // Counted under the same lock that took the job, so Halt cannot find zero while a worker holds
    // one.
    ++running_jobs_;
    lock.unlock();
    const auto start = Timing::Clock::now();
    // Runs without the lock, so that Enqueue and the other workers are not held up by a
    // compilation.
    job.entry->host = Run(job, translator);
    lock.lock();
    timing_.AddSince(start);
    // Comes after the writes to `host` and the list, since the release store is what makes them
    // visible to the polling thread. It also precedes the decrement, so when Halt sees no running
    // jobs, all their results are published.
    job.entry->state.store(job.entry->host ? Entry::State::kReady : Entry::State::kFailed,
                           std::memory_order_release);
    --running_jobs_;
    job_done_.notify_all();
  }
}

gpu::Ref<gpu::Shader> ShaderCompiler::Run(const Job& job, SpirvShaderTranslator& translator) const {
  if (job.kind == Job::Kind::kSpecialize) return MakeSpecializedShader(job);
  if (job.kind == Job::Kind::kMotion) return MakeMotionShader(job);
  return Translate(job, translator);
}

gpu::Ref<gpu::Shader> ShaderCompiler::Translate(const Job& job,
                                                SpirvShaderTranslator& translator) const {
  Translation& translation = *job.translation;
  if (!TranslateOrLog(translator, translation)) return nullptr;
  // PrepareWords makes a copy, so the translation's own words stay as they are for later motion
  // and specialize jobs.
  const std::vector<uint32_t> words = PrepareWords(translation);
  if (settings_.specialize && !IsVertex(translation)) {
    // Written while the entry is still pending, so nobody reads it yet. Vertex shaders leave it
    // empty, and the cache then queues no variants for them.
    job.entry->list =
        ListSpecializableConstants(words, kSystemConstantsVariable, kSpecializationRanges);
  }
  return CreateHostShader(job, words, NameOf(translation));
}

gpu::Ref<gpu::Shader> ShaderCompiler::MakeMotionShader(const Job& job) const {
  const Translation& translation = *job.translation;
  // Motion pipelines have layouts of their own, so the textures keep the translator's names.
  const std::vector<uint32_t> words =
      MakeMotionVertexSpirv(translation.Words(), kMotionPreviousLocation, kMotionCurrentLocation);
  // No words means that this shader has no motion version. That is logged for debugging only, but
  // the entry still ends as failed.
  if (words.empty()) {
    QOR_LOG_DEBUG("[kestrane] VS {:016X} (modification {:016X}): no motion vertex shader",
                  translation.shader().ucode_hash(), translation.modification());
    return nullptr;
  }
  return CreateHostShader(job, NameSpirvResources(words, {}), "Motion " + NameOf(translation));
}

gpu::Ref<gpu::Shader> ShaderCompiler::MakeSpecializedShader(const Job& job) const {
  // The words are prepared just as for the generic shader, so the variant has the same resource
  // names. List and values pair by position: a list of {0, 40} with values {5, 9} means 5 for
  // dword 0 and 9 for dword 40. The base list needs no lock, as it is complete before this job can
  // be queued.
  const std::vector<uint32_t> words =
      SpecializeConstantLoads(PrepareWords(*job.translation), kSystemConstantsVariable,
                              kSpecializationRanges, job.base->list, job.values);
  const std::string name = fmt::format("{} specialized {}", NameOf(*job.translation), job.key);
  if (words.empty()) {
    QOR_LOG_WARN("[kestrane] {}: could not be specialized (D146)", name);
    return nullptr;
  }
  return CreateHostShader(job, words, name);
}

std::vector<uint32_t> ShaderCompiler::PrepareWords(const Translation& translation) const {
  std::vector<uint32_t> words = NameSpirvResources(translation.Words(), {});
  if (settings_.name_by_place) {
    // A shader with too many textures keeps its names, and its pipelines get their own layouts.
    const StagePlaces& places = PlacesOf(translation);
    // Changes the words in place, after the general naming above. For a pixel shader the limits
    // are 32 textures and 16 samplers, the same counts that SharedLayoutResources lists.
    NameTexturesByPlace(words, places.descriptor_set, places.prefix, places.textures,
                        places.samplers);
  }
  return words;
}

gpu::Ref<gpu::Shader> ShaderCompiler::CreateHostShader(const Job& job,
                                                       std::span<const uint32_t> words,
                                                       std::string_view name) const {
  // Several workers may be in this call at once, each with its own words.
  gpu::Ref<gpu::Shader> host = device_.CreateShader(PlacesOf(*job.translation).stage, words, name);
  if (!host) {
    QOR_LOG_ERROR("[kestrane] {}: DiligentCore did not accept the SPIR-V ({} bytes)", name,
                  words.size_bytes());
  }
  return host;
}

}  // namespace kestrane
