// Stands in for AMD's FidelityFX API library for Vulkan.

#include <vulkan/vulkan.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/library.h"
#include "tests/doubles/fidelityfx/state.h"

namespace {

using namespace kestrane::ffx;

// The single state behind all entry points. FidelityFxDoubleState hands out its address, so what a
// test sets here takes effect at the next call.
test::FidelityFxState state;

// What a context handle points to. It holds its own copy of the backend and the callback, because
// those in `state` are overwritten when another context is created.
struct DoubleContext {
  uint64_t type = 0;  // Of the description that made it.
  BackendVulkanDesc backend{};
  MessageCallback message = nullptr;
};

// Contexts are never freed by the binding, so they come from a ring rather than the heap.
std::array<DoubleContext, 256> contexts;
// Counts successful creations; the remainder picks the slot. The 257th context therefore reuses
// slot 0, and a handle from the first would then refer to the new one.
size_t next_context = 0;

// Adds a line such as "create 0x10000" to the log. The longest suffix is a space, "0x", 16 digits
// and the closing zero, 20 characters, which fits the buffer.
void Note(const char* call, uint64_t type) {
  char hex[24];
  std::snprintf(hex, sizeof(hex), " 0x%llx", static_cast<unsigned long long>(type));
  state.calls.push_back(std::string(call) + hex);
}

// Views a description as its full type. The cast checks nothing, so callers compare the header's
// type first, and it relies on Desc beginning with its Header.
template <typename Desc>
const Desc& As(const Header* header) {
  return *reinterpret_cast<const Desc*>(header);
}

// Descriptions are linked through `next`. The search includes the one it starts from and gives
// null when none has the type.
const Header* Find(const Header* chain, uint64_t type) {
  for (; chain; chain = chain->next) {
    if (chain->type == type) return chain;
  }
  return nullptr;
}

// Calls back on the dispatching thread, before ffxDispatch returns. The text belongs to `state`,
// so a receiver that wants it for longer must copy it.
void SendMessages(const DoubleContext& context) {
  if (!context.message) return;
  for (uint32_t i = 0; i < state.messages_per_dispatch; ++i) {
    context.message(state.message_type, state.message.c_str());
  }
}

// Resolves a device function through the lookup supplied at creation, so the double needs no
// Vulkan loader of its own. The caller must name the function type that belongs to `name`, and
// check for null.
template <typename Function>
Function Lookup(const DoubleContext& context, const char* name) {
  return reinterpret_cast<Function>(
      context.backend.device_function_lookup(context.backend.device, name));
}

// Covers the first mip level and layer of a colour image and leaves queue ownership as it is.
VkImageMemoryBarrier Barrier(const Resource& resource, VkImageLayout from, VkImageLayout to,
                             VkAccessFlags source_access, VkAccessFlags dest_access) {
  return {.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
          .srcAccessMask = source_access,
          .dstAccessMask = dest_access,
          .oldLayout = from,
          .newLayout = to,
          .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
          .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
          .image = static_cast<VkImage>(resource.image),
          .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}};
}

// The simplest scaling there is. `source` is in the compute-read state and `dest` in the
// unordered-access one, where they are left again.
void Blit(const DoubleContext& context, void* command_list, const Resource& source,
          const Resource& dest) {
  const auto barrier = Lookup<PFN_vkCmdPipelineBarrier>(context, "vkCmdPipelineBarrier");
  const auto blit = Lookup<PFN_vkCmdBlitImage>(context, "vkCmdBlitImage");
  // Both functions are needed before anything is recorded, so the command buffer never gets layout
  // changes without the blit they are for.
  if (!barrier || !blit) return;
  const auto commands = static_cast<VkCommandBuffer>(command_list);
  constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  constexpr VkImageLayout kSource = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  constexpr VkImageLayout kStorage = VK_IMAGE_LAYOUT_GENERAL;

  // The source must change layout to be read by a transfer, and having only been read before, it
  // has no writes to make available. The output stays in the general layout, which a blit may
  // write, so its barrier only orders earlier shader writes before the transfer's.
  const VkImageMemoryBarrier before[] = {
      Barrier(source, kRead, kSource, 0, VK_ACCESS_TRANSFER_READ_BIT),
      Barrier(dest, kStorage, kStorage, VK_ACCESS_SHADER_WRITE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT)};
  barrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
          nullptr, 0, nullptr, 2, before);
  // A blit region is given by two corners, the far one exclusive, so the full size with a depth of
  // 1 covers the whole image. Different sizes for source and output are what makes the blit scale.
  const auto corner = [](const ResourceDescription& description) {
    return VkOffset3D{static_cast<int32_t>(description.width),
                      static_cast<int32_t>(description.height), 1};
  };
  const VkImageBlit region = {.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                              .srcOffsets = {{0, 0, 0}, corner(source.description)},
                              .dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                              .dstOffsets = {{0, 0, 0}, corner(dest.description)}};
  blit(commands, static_cast<VkImage>(source.image), kSource, static_cast<VkImage>(dest.image),
       kStorage, 1, &region, VK_FILTER_NEAREST);
  // Puts the source back in its read layout and makes the blit's writes visible to later shaders,
  // so the caller's own tracking of both images still holds.
  const VkImageMemoryBarrier after[] = {
      Barrier(source, kSource, kRead, 0, VK_ACCESS_SHADER_READ_BIT),
      Barrier(dest, kStorage, kStorage, VK_ACCESS_TRANSFER_WRITE_BIT,
              VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT)};
  barrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
          nullptr, 0, nullptr, 2, after);
}

}  // namespace

PLATFORM_EXPORT ReturnCode ffxCreateContext(Context* result, Header* desc,
                                            const AllocationCallbacks*) {
  Note("create", desc->type);
  const Header* backend = Find(desc, description::kBackendVulkan);
  if (state.create_result != kOk || !backend) return state.create_result;
  // Copied, as are the other descriptions, because the originals belong to the caller and a test
  // looks at them after the call.
  state.backend = As<BackendVulkanDesc>(backend);

  DoubleContext& context = contexts[next_context++ % contexts.size()];
  // Assigning the whole struct also clears a callback left by an earlier user of the slot.
  context = {.type = desc->type, .backend = state.backend};
  if (desc->type == description::kUpscaleCreate) {
    state.upscale_create = As<UpscaleCreateDesc>(desc);
    // Only upscale contexts get a callback at creation; others get theirs through a global debug
    // description passed to ffxConfigure.
    context.message = state.upscale_create.message;
  } else if (desc->type == description::kFrameGenerationCreate) {
    state.frame_generation_create = As<FrameGenerationCreateDesc>(desc);
  }
  *result = &context;
  return kOk;
}

// Blanks the slot but frees nothing, as the storage belongs to the ring. The callback goes with
// it, so no messages are sent through the context afterwards.
PLATFORM_EXPORT ReturnCode ffxDestroyContext(Context* context, const AllocationCallbacks*) {
  state.calls.push_back("destroy");
  *static_cast<DoubleContext*>(*context) = {};
  return kOk;
}

#ifndef WITHOUT_CONFIGURE
// Defining WITHOUT_CONFIGURE builds a library that lacks this entry point, and WITHOUT_QUERY does
// the same for ffxQuery.
PLATFORM_EXPORT ReturnCode ffxConfigure(Context* handle, const Header* desc) {
  Note("configure", desc->type);
  auto& context = *static_cast<DoubleContext*>(*handle);
  if (desc->type == description::kGlobalDebug) {
    state.global_debug = As<GlobalDebugDesc>(desc);
    // Replaces the callback given at creation, for this context alone.
    context.message = state.global_debug.message;
  } else if (desc->type == description::kFrameGenerationConfigure) {
    state.frame_generation_configure = As<FrameGenerationConfigureDesc>(desc);
  }
  return kOk;
}
#endif

#ifndef WITHOUT_QUERY
PLATFORM_EXPORT ReturnCode ffxQuery(Context*, Header* desc) {
  Note("query", desc->type);
  if (desc->type == description::kProviderVersion) {
    // The answer is written into the caller's own description. The name is passed as a pointer, so
    // it has to stay valid after the call.
    auto& version = *reinterpret_cast<ProviderVersionQuery*>(desc);
    version.version_id = 0x3010004;
    version.version_name = state.version_name;
  }
  return kOk;
}
#endif

PLATFORM_EXPORT ReturnCode ffxDispatch(Context* handle, const Header* desc) {
  Note("dispatch", desc->type);
  const auto& context = *static_cast<DoubleContext*>(*handle);
  // Messages go out whatever the result, so a test can have a dispatch that both reports something
  // and fails.
  SendMessages(context);
  ReturnCode result = state.dispatch_result;
  if (desc->type == description::kUpscaleDispatch) {
    // The copy is kept even if the dispatch is set to fail, and `dispatch` refers to that copy,
    // not to the caller's description.
    const auto& dispatch = state.upscale_dispatch = As<UpscaleDispatchDesc>(desc);
    if (result == kOk) Blit(context, dispatch.command_list, dispatch.color, dispatch.output);
  } else if (desc->type == description::kFrameGenerationPrepare) {
    state.frame_generation_prepare = As<FrameGenerationPrepareDesc>(desc);
    // A failure in dispatch_result wins; prepare_result, like generate_result below, counts only
    // when that is kOk.
    if (result == kOk) result = state.prepare_result;
  } else if (desc->type == description::kFrameGenerationDispatch) {
    const auto& dispatch = state.frame_generation_dispatch = As<FrameGenerationDispatchDesc>(desc);
    if (result == kOk) result = state.generate_result;
    if (result == kOk) {
      // Only the first output is filled, with a copy of the presented colour rather than anything
      // interpolated.
      Blit(context, dispatch.command_list, dispatch.present_color, dispatch.outputs[0]);
    }
  }
  return result;
}

// Exported so that a test can find it by name in the loaded library; the address holds for as long
// as the library stays loaded.
PLATFORM_EXPORT test::FidelityFxState* FidelityFxDoubleState() {
  return &state;
}
