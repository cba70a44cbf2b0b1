/*
 * Builds graphics and compute pipelines, on the calling thread or on worker threads, and keeps the
 * driver's pipeline cache as a blob that can be loaded again. Create checks the shaders against a
 * layout in Prepare, wraps the compilation in a Job and gives it to Start, which runs or queues
 * it. A graphics pipeline may first be linked from shared library parts, and is then compiled
 * whole in the background to replace the linked one. One mutex guards the queues, the part table,
 * the counters and the stop flag; compilation itself runs without it. Results reach a pipeline
 * through Adopt, which also sets its status.
 */
#include "kestrane/src/gpu/vulkan/pipeline.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>

#include "kestrane/src/gpu/vulkan/pipeline_state.h"
#include "kestrane/src/gpu/vulkan/shader.h"
#include "platform/threads.h"

namespace kestrane::gpu::vulkan {
namespace {

// Drivers have crashed on the blobs of others, so the header is checked here.
bool WrittenBy(const AdapterInfo& adapter, std::span<const uint8_t> blob) {
  VkPipelineCacheHeaderVersionOne header;
  // This comes before the copy, so that an empty or cut-off blob is refused without being read
  // past its end.
  if (blob.size() < sizeof header) return false;
  std::memcpy(&header, blob.data(), sizeof header);
  uint32_t version;  // A damaged file can hold a number that the enumeration cannot.
  std::memcpy(&version, &header.headerVersion, sizeof version);
  // The header's own size must cover the struct and fit in the blob. The UUID is compared as well
  // as the vendor and device, since another driver version for the same device can have a
  // different cache format.
  return version == VK_PIPELINE_CACHE_HEADER_VERSION_ONE && header.headerSize >= sizeof header &&
         header.headerSize <= blob.size() && header.vendorID == adapter.vendor_id &&
         header.deviceID == adapter.device_id &&
         std::ranges::equal(header.pipelineCacheUUID, adapter.pipeline_cache_uuid);
}

std::vector<Resource> ResourcesOf(std::span<const Shader* const> shaders,
                                  std::span<const FixedSampler> fixed_samplers) {
  std::vector<Resource> resources;
  for (const Shader* shader : shaders) {
    // Each resource is copied, because the fixed sampler belongs to this layout and must not
    // change the shader's own list. Fixed samplers are matched by name alone, so one entry applies
    // in each shader that declares the name.
    for (Resource resource : shader->resources()) {
      const auto fixed = std::ranges::find(fixed_samplers, resource.name, &FixedSampler::name);
      if (fixed != fixed_samplers.end()) resource.fixed_sampler = fixed->desc;
      resources.push_back(std::move(resource));
    }
  }
  return resources;
}

// Tells whether a layout's entry can stand in for what a shader declares. It may hold more
// elements than declared but not fewer, and the two storage kinds are interchangeable: a listed
// kStorageBuffer of 4 serves a declared kReadBuffer of 2, but a listed count of 1 does not.
bool Serves(const Resource& listed, const Resource& declared) {
  const auto is_storage = [](const Resource& resource) {
    return resource.kind == ResourceKind::kReadBuffer ||
           resource.kind == ResourceKind::kStorageBuffer;
  };
  return listed.count >= declared.count &&
         (listed.kind == declared.kind || (is_storage(listed) && is_storage(declared)));
}

}  // namespace

Ref<VulkanPipelineCache> VulkanPipelineCache::Create(const CorePtr& core,
                                                     std::span<const uint8_t> blob) {
  // A blob that does not match is dropped rather than reported, and the cache starts out empty.
  if (!WrittenBy(core->info, blob)) blob = {};
  const VkPipelineCacheCreateInfo create = {.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO,
                                            .initialDataSize = blob.size(),
                                            .pInitialData = blob.data()};
  VkPipelineCache handle;
  if (!core->Check(core->vk.vkCreatePipelineCache(core->device, &create, nullptr, &handle),
                   "vkCreatePipelineCache")) {
    return nullptr;
  }
  return new VulkanPipelineCache(core, handle);
}

std::vector<uint8_t> VulkanPipelineCache::GetData() const {
  size_t size = 0;
  std::vector<uint8_t> blob;
  // Called twice with the same size variable: with null it receives the size needed, and with a
  // buffer it passes the room in and gets back the bytes written. The second resize in GetData
  // cuts the blob to that last number.
  const auto get = [&](void* bytes) {
    return core_->Check(core_->vk.vkGetPipelineCacheData(core_->device, handle, &size, bytes),
                        "vkGetPipelineCacheData");
  };
  if (!get(nullptr)) return {};
  // A cache that has grown meanwhile gives a sound blob of what fits.
  blob.resize(size);
  if (!get(blob.data())) return {};
  blob.resize(size);
  return blob;
}

// Makes a new handle current while keeping the earlier ones in owned_, so a handle that was
// already loaded stays valid. A null handle means failure only when there is none before it: a
// linked pipeline whose whole replacement fails stays kReady with the linked handle.
void VulkanPipeline::Adopt(std::unique_ptr<PipelineHandle> handle) {
  if (handle) {
    // Stored before the status is set, with release order, so that a thread that loads the handle
    // with acquire also sees the work that made it.
    handle_.store(handle->handle, std::memory_order_release);
    owned_.push_back(std::move(handle));
  }
  status_ = owned_.empty() ? PipelineStatus::kFailed : PipelineStatus::kReady;
}

PipelineCompiler::PipelineCompiler(CorePtr core, const Fillers& fillers, uint32_t thread_count)
    : core_(std::move(core)), fillers_(fillers) {
  // At least one worker is started even for a count of 0, since queued jobs would otherwise never
  // run.
  for (uint32_t i = 0; i < std::max(thread_count, 1u); ++i) {
    workers_.emplace_back(&PipelineCompiler::Work, this);
  }
}

PipelineCompiler::~PipelineCompiler() {
  StopWorkers();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  // The workers have ended, so no lock is needed. These pipelines were never compiled, and
  // Adopt(nullptr) moves them to kFailed instead of leaving them pending. Replacement jobs can
  // simply be dropped, as their pipelines already have a linked handle.
  for (const Job& job : awaited_jobs_) job.pipeline->Adopt(nullptr);
}

void PipelineCompiler::StopWorkers() {
  {
    // The flag is set under the mutex so that a worker cannot check it, miss the notification and
    // then go to sleep.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  job_added_.notify_all();
}

bool PipelineCompiler::Halt(std::chrono::steady_clock::time_point deadline) {
  StopWorkers();
  std::unique_lock lock(mutex_);
  // No worker takes a new job once stopping_ is set, so the count can only fall. The result is
  // false if jobs are still running at the deadline.
  const bool idle = job_done_.wait_until(lock, deadline, [&] { return running_jobs_ == 0; });
  // Workers need the mutex to wake up and return, so it must be free before they are joined.
  lock.unlock();
  return platform::JoinIfFinished(workers_, idle);
}

// Makes the pipeline object without compiling anything. A layout given in the options is used as
// it is, otherwise one is made from the shaders' resources; null is returned if that fails or a
// declared resource has no place.
Ref<VulkanPipeline> PipelineCompiler::Prepare(const std::string& name,
                                              std::span<const Shader* const> shaders,
                                              const PipelineOptions& options) {
  Ref<VulkanPipeline> pipeline = new VulkanPipeline;
  pipeline->name_ = name;
  pipeline->layout_ = static_cast<VulkanLayout*>(options.layout.get());
  if (!pipeline->layout_) {
    pipeline->layout_ =
        VulkanLayout::Create(core_, fillers_, ResourcesOf(shaders, options.fixed_samplers));
    if (!pipeline->layout_) return nullptr;
  }

  const VulkanLayout& layout = *pipeline->layout_;
  for (const Shader* any_shader : shaders) {
    const auto& shader = static_cast<const VulkanShader&>(*any_shader);
    pipeline->has_push_constants_ |= shader.has_push_constants();
    for (size_t i = 0; i < shader.resources().size(); ++i) {
      const Resource& declared = shader.resources()[i];
      const Slot slot = layout.Find(declared.stage, declared.name);
      if (slot == kNoSlot || !Serves(layout.resources()[slot], declared)) {
        core_->Error(fmt::format("the layout of '{}' has no place for '{}'", name, declared.name),
                     "CreatePipeline");
        return nullptr;
      }
      const bool is_fixed =
          declared.kind == ResourceKind::kSampler && layout.resources()[slot].fixed_sampler;
      // Resources that a shader declares but does not use still need a place in the layout, but
      // are not recorded here. Neither are fixed samplers, which the layout itself supplies.
      if (shader.Uses(i) && !is_fixed) pipeline->uses_.push_back({slot, declared.kind});
    }
  }
  return pipeline;
}

Ref<Pipeline> PipelineCompiler::Create(const GraphicsPipelineDesc& desc) {
  if (!desc.vertex_shader) {
    core_->Error(fmt::format("'{}' has no vertex shader", desc.name), "CreateGraphicsPipeline");
    return nullptr;
  }
  const Shader* const shaders[] = {desc.vertex_shader.get(), desc.pixel_shader.get()};
  // Without a pixel shader the span covers only the first entry, so the null pointer is never
  // followed.
  auto pipeline = Prepare(desc.name, std::span(shaders, desc.pixel_shader ? 2 : 1), desc.options);
  if (!pipeline) return nullptr;
  pipeline->targets_ = desc.targets;
  pipeline->has_vertex_input_ = !desc.vertex_attributes.empty();

  const bool link =
      desc.options.link_from_parts && desc.options.layout && core_->info.features.pipeline_library;
  // The description is captured by value, since a queued job can run after the caller's own is
  // gone.
  const auto compile = [this, desc, link](VulkanPipeline& made) {
    if (link) return Link(made, desc);
    made.Adopt(CompileGraphics(core_, desc, made.layout(), kWholePipeline));
  };
  // Linking takes microseconds; in the queue it would wait for whole pipelines to compile.
  const bool only_links = link && HasShaderParts(desc, pipeline->layout());
  return Start({std::move(pipeline), compile}, desc.options.asynchronous && !only_links);
}

// Looks only for the two parts that contain shader code, as those are the slow ones to compile. If
// either is missing, an asynchronous request goes through the queue.
bool PipelineCompiler::HasShaderParts(const GraphicsPipelineDesc& desc,
                                      const VulkanLayout& layout) const {
  const std::lock_guard lock(mutex_);
  return parts_.contains(PartKey(desc, layout,
                                 VK_GRAPHICS_PIPELINE_LIBRARY_PRE_RASTERIZATION_SHADERS_BIT_EXT)) &&
         parts_.contains(
             PartKey(desc, layout, VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_SHADER_BIT_EXT));
}

Ref<Pipeline> PipelineCompiler::Create(const ComputePipelineDesc& desc) {
  if (!desc.shader) {
    core_->Error(fmt::format("'{}' has no shader", desc.name), "CreateComputePipeline");
    return nullptr;
  }
  const Shader* const shaders[] = {desc.shader.get()};
  auto pipeline = Prepare(desc.name, shaders, desc.options);
  if (!pipeline) return nullptr;
  pipeline->bind_point_ = VK_PIPELINE_BIND_POINT_COMPUTE;

  const auto compile = [this, desc](VulkanPipeline& made) {
    made.Adopt(CompileCompute(core_, desc, made.layout()));
  };
  return Start({std::move(pipeline), compile}, desc.options.asynchronous);
}

Ref<Pipeline> PipelineCompiler::Start(Job job, bool asynchronous) {
  // This reference is taken first because the job, and the reference in it, is moved into the
  // queue below. A synchronous failure returns null, while an asynchronous one shows only in the
  // pipeline's status.
  const Ref<VulkanPipeline> pipeline = job.pipeline;
  if (!asynchronous) {
    job.compile(*pipeline);
    return pipeline->status() == PipelineStatus::kReady ? pipeline.get() : nullptr;
  }
  const std::lock_guard lock(mutex_);
  awaited_jobs_.push_back(std::move(job));
  job_added_.notify_one();
  return pipeline;
}

void PipelineCompiler::Work() {
  platform::SetThreadName("Kestrane pipelines");
  std::unique_lock lock(mutex_);
  while (true) {
    job_added_.wait(
        lock, [&] { return stopping_ || !awaited_jobs_.empty() || !replacement_jobs_.empty(); });
    if (stopping_) return;
    // Replacements run only when nobody waits for a first result: with two awaited jobs and five
    // replacements queued, the awaited two are taken first.
    std::deque<Job>& queue = awaited_jobs_.empty() ? replacement_jobs_ : awaited_jobs_;
    Job job = std::move(queue.front());
    queue.pop_front();
    ++running_jobs_;

    // Link and PartFor lock the same mutex, so compiling with it held would deadlock as well as
    // block the other workers.
    lock.unlock();
    job.compile(*job.pipeline);
    // Drops the job's references before the count falls, so that once WaitUntilIdle returns no
    // worker still holds a pipeline through its job.
    job = {};
    lock.lock();
    --running_jobs_;
    job_done_.notify_all();
  }
}

void PipelineCompiler::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  // A linking job queues its replacement before its own count falls, so there is no moment between
  // the two that looks idle. Call this before Halt, since jobs left in the queues after that are
  // not taken.
  job_done_.wait(lock, [&] {
    return running_jobs_ == 0 && awaited_jobs_.empty() && replacement_jobs_.empty();
  });
}

PipelineLibraryCounters PipelineCompiler::counters() const {
  const std::lock_guard lock(mutex_);
  return counters_;
}

void PipelineCompiler::Link(VulkanPipeline& pipeline, const GraphicsPipelineDesc& desc) {
  std::vector<std::shared_ptr<const PipelineHandle>> parts;
  for (const auto kind : kLibraryParts) {
    if (auto part = PartFor(desc, pipeline.layout(), kind)) parts.push_back(std::move(part));
  }
  std::unique_ptr<PipelineHandle> handle;
  // Linking needs every part. If one could not be made, or the link itself fails, the pipeline is
  // compiled whole here and needs no replacement.
  if (parts.size() == std::size(kLibraryParts)) {
    handle = LinkParts(core_, pipeline.layout(), std::move(parts));
  }
  const bool linked = handle != nullptr;
  if (!linked) handle = CompileGraphics(core_, desc, pipeline.layout(), kWholePipeline);

  const auto replace = [this, desc](VulkanPipeline& made) {
    auto whole = CompileGraphics(core_, desc, made.layout(), kWholePipeline);
    const std::lock_guard lock(mutex_);
    if (whole) ++counters_.replaced_by_whole;
    made.Adopt(std::move(whole));
  };
  // Held over both the adoption and the queueing, so that no worker can take the replacement job
  // before the linked handle is in place; otherwise the linked handle could end up on top of the
  // whole one.
  const std::lock_guard lock(mutex_);
  ++(linked ? counters_.pipelines_linked : counters_.made_whole);
  pipeline.Adopt(std::move(handle));
  if (linked) {
    replacement_jobs_.push_back({&pipeline, replace});
    job_added_.notify_one();
  }
}

// Finds a part by its key or compiles it, releasing the lock in between so that other threads can
// go on. Null means that the compilation failed; nothing is stored then, so a later call tries
// again.
std::shared_ptr<const PipelineHandle> PipelineCompiler::PartFor(
    const GraphicsPipelineDesc& desc, const VulkanLayout& layout,
    VkGraphicsPipelineLibraryFlagBitsEXT part) {
  std::string key = PartKey(desc, layout, part);
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = parts_.find(key); found != parts_.end()) {
      ++counters_.parts_reused;
      return found->second;
    }
  }
  // Two threads may make the same part at once; the first to finish is kept.
  std::shared_ptr<const PipelineHandle> made = CompileGraphics(core_, desc, layout, part);
  if (!made) return nullptr;
  const std::lock_guard lock(mutex_);
  ++counters_.parts_made;
  // If another thread stored the part first, try_emplace leaves that one in place and it is
  // returned, so both callers share it. The spare is destroyed after the lock is released, as it
  // was declared before the lock.
  return parts_.try_emplace(std::move(key), std::move(made)).first->second;
}

}  // namespace kestrane::gpu::vulkan
