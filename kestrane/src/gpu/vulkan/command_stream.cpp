/*
 * Records buffer and texture barriers, and cycles through batches of command buffers. The main
 * buffer of a batch is begun as soon as the batch becomes current, while its preamble is begun and
 * filled at submission and placed first. Submitting signals the core's timeline, passes the batch
 * to the recycler and begins another, so recording goes on without the caller starting a buffer.
 * Initialize has to succeed before commands are recorded.
 */
#include "kestrane/src/gpu/vulkan/command_stream.h"

#include "kestrane/src/gpu/vulkan/convert.h"

namespace kestrane::gpu::vulkan {

void RecordBarrier(const Core& core, VkCommandBuffer commands, const VulkanBuffer& buffer,
                   ResourceState from, ResourceState to) {
  // An undefined buffer has no earlier access to wait for and, unlike an image, no layout to
  // change.
  if (from == ResourceState::kUndefined) return;
  const Access before = BufferAccess(from);
  const Access after = BufferAccess(to);
  const VkBufferMemoryBarrier barrier = {.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER,
                                         .srcAccessMask = before.access,
                                         .dstAccessMask = after.access,
                                         .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                         .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                         .buffer = buffer.handle,
                                         .size = VK_WHOLE_SIZE};
  core.vk.vkCmdPipelineBarrier(commands, before.stages, after.stages, 0, 0, nullptr, 1, &barrier, 0,
                               nullptr);
}

void RecordBarrier(const Core& core, VkCommandBuffer commands, const VulkanTexture& texture,
                   ResourceState from, ResourceState to) {
  // There is no early return for kUndefined here: the image still has to move into the layout of
  // its new state.
  const Access before = TextureAccess(from);
  const Access after = TextureAccess(to);
  // The range spans all mip levels and layers, in keeping with one tracked state for a whole
  // texture.
  const VkImageMemoryBarrier barrier = {
      .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
      .srcAccessMask = before.access,
      .dstAccessMask = after.access,
      .oldLayout = before.layout,
      .newLayout = after.layout,
      .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
      .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
      .image = texture.image,
      .subresourceRange = {AspectsOf(texture.format()), 0, texture.desc().mip_levels, 0,
                           texture.desc().layers()}};
  core.vk.vkCmdPipelineBarrier(commands, before.stages, after.stages, 0, 0, nullptr, 0, nullptr, 1,
                               &barrier);
}

CommandStream::~CommandStream() {
  // Submitted buffers may still be executing, so the pools are retired rather than destroyed on
  // the spot. Their command buffers are freed with them.
  for (const VkCommandPool pool : pools_) core_->Retire(core_->vk.vkDestroyCommandPool, pool);
}

bool CommandStream::Initialize() {
  const std::optional<Batch> first = CreateBatch();
  if (!first) return false;
  current_ = *first;
  Begin(current_.commands);
  return true;
}

std::optional<CommandStream::Batch> CommandStream::CreateBatch() {
  // Without the flag for resetting single buffers, a buffer can be begun again only after its
  // whole pool is reset, as BeginNextBatch does.
  const VkCommandPoolCreateInfo create = {.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                                          .flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT,
                                          .queueFamilyIndex = core_->queue_family};
  VkCommandPool pool;
  if (!core_->Check(core_->vk.vkCreateCommandPool(core_->device, &create, nullptr, &pool),
                    "vkCreateCommandPool")) {
    return std::nullopt;
  }
  // Kept before the allocation below, so that the destructor also retires a pool whose allocation
  // failed.
  pools_.push_back(pool);

  VkCommandBuffer buffers[2];
  const VkCommandBufferAllocateInfo allocate = {
      .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
      .commandPool = pool,
      .commandBufferCount = std::size(buffers)};
  if (!core_->Check(core_->vk.vkAllocateCommandBuffers(core_->device, &allocate, buffers),
                    "vkAllocateCommandBuffers")) {
    return std::nullopt;
  }
  return Batch{pool, buffers[0], buffers[1]};
}

void CommandStream::Begin(VkCommandBuffer commands) {
  const VkCommandBufferBeginInfo begin = {.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                          .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
  core_->Check(core_->vk.vkBeginCommandBuffer(commands, &begin), "vkBeginCommandBuffer");
}

void CommandStream::AddPreamble(std::function<void(VkCommandBuffer)> record) {
  const std::lock_guard lock(preamble_mutex_);
  preamble_.push_back(std::move(record));
}

void CommandStream::RecordPreamble() {
  Begin(current_.preamble);
  // The lock is held while the functions run, so none of them may call AddPreamble: the mutex is
  // not recursive.
  const std::lock_guard lock(preamble_mutex_);
  for (const auto& record : preamble_) record(current_.preamble);
  preamble_.clear();
}

void CommandStream::Submit(VkSemaphore signal) {
  RecordPreamble();
  const VkCommandBuffer buffers[] = {current_.preamble, current_.commands};
  // `&=` does not short-circuit, so both buffers are ended even when the device is lost or the
  // first one fails.
  bool sound = !core_->lost();
  for (const VkCommandBuffer buffer : buffers) {
    sound &= core_->Check(core_->vk.vkEndCommandBuffer(buffer), "vkEndCommandBuffer");
  }

  const VkSemaphore signals[] = {core_->timeline, signal};
  // Vulkan ignores the value paired with a binary semaphore, hence the 0 for `signal`. No wait
  // values are given at all, so wait_ must be binary too.
  const uint64_t values[] = {core_->next_submission(), 0};
  const uint32_t signal_count = signal ? 2 : 1;
  constexpr VkPipelineStageFlags kWaitingStages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  const VkTimelineSemaphoreSubmitInfo timeline = {
      .sType = VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO,
      .signalSemaphoreValueCount = signal_count,
      .pSignalSemaphoreValues = values};
  const VkSubmitInfo submit = {.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                               .pNext = &timeline,
                               .waitSemaphoreCount = wait_ ? 1u : 0u,
                               .pWaitSemaphores = &wait_,
                               .pWaitDstStageMask = &kWaitingStages,
                               .commandBufferCount = std::size(buffers),
                               .pCommandBuffers = buffers,
                               .signalSemaphoreCount = signal_count,
                               .pSignalSemaphores = signals};
  if (!sound || !core_->Check(core_->vk.vkQueueSubmit(core_->queue, 1, &submit, VK_NULL_HANDLE),
                              "vkQueueSubmit")) {
    core_->NoteSubmissionFailed();
  }
  // A semaphore from WaitFor holds back one submission, not those after it.
  wait_ = VK_NULL_HANDLE;
  spare_.Return(current_);
  core_->NoteSubmitted();

  core_->DestroyRetired();
  BeginNextBatch();
}

void CommandStream::BeginNextBatch() {
  // A recycled batch is preferred, then a new one, and blocking comes last. If the submission just
  // made was number 7, next_submission() is now 8 and the wait is for 7.
  std::optional<Batch> batch = spare_.Take();
  if (!batch) batch = CreateBatch();
  if (!batch) {
    // Out of memory, but the batch just submitted will come back.
    core_->WaitForSubmission(core_->next_submission() - 1);
    batch = spare_.Take();
  }
  current_ = *batch;
  // One reset covers the preamble and the main buffer, since both come from this pool.
  core_->Check(core_->vk.vkResetCommandPool(core_->device, current_.pool, 0), "vkResetCommandPool");
  Begin(current_.commands);
}

}  // namespace kestrane::gpu::vulkan
