// Bringing 64 MiB of changed guest pages into the GPU's copy, against a memcpy into a staging
// buffer and one vkCmdCopyBuffer.
//   memory_upload: watched pages, the dearer path, which data that is loaded once takes.
//   memory_upload_arming: the share of that which goes on write-protecting the pages again.
//   memory_upload_unwatched: pages that the game rewrites every frame, and that are left unwatched.

#include <volk.h>

#include <cstring>

#include "benchmarks/harness.h"
#include "benchmarks/raw_buffer.h"
#include "kestrane/src/device/record_queue.h"
#include "kestrane/src/gpu/device.h"
#include "kestrane/src/gpu/instance.h"
#include "kestrane/src/resources/guest_memory.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace {

using benchmarks::RawBuffer;
using benchmarks::Require;
namespace gpu = kestrane::gpu;

constexpr uint32_t kBytes = 64 << 20;
constexpr int kRuns = 16;  // Pages are left unwatched from the eighth on.

double RawUploadSeconds(gpu::Device& device, const uint8_t* source) {
  // Points volk's global device functions at this device, which has to happen before the direct
  // vkCmdCopyBuffer below.
  volkLoadDevice(static_cast<VkDevice>(device.native_handles().device));
  // Coherent memory, so the memcpy needs no flush before the GPU reads it.
  RawBuffer staging(device.native_handles(), kBytes,
                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  RawBuffer destination(device.native_handles(), kBytes, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  void* const mapped = staging.Map();
  return benchmarks::BestSeconds(kRuns, [&] {
    std::memcpy(mapped, source, kBytes);
    const VkBufferCopy region{.size = kBytes};
    vkCmdCopyBuffer(static_cast<VkCommandBuffer>(device.context().NativeCommandBuffer()),
                    staging.handle(), destination.handle(), 1, &region);
    // Part of the timed run, so that the figure includes the copy on the GPU and not just its
    // recording.
    device.context().WaitIdle();
  });
}

struct UploadSeconds {
  double whole;
  double arming;
};

// Measures one of the two paths with a GuestMemory of its own, so pages start out with no history
// of rewrites from the other path.
UploadSeconds GuestUploadSeconds(gpu::Device& device, qor::memory::Memory& memory, bool unwatch) {
  qor::cvar::SetFlagByName("kestrane_unwatch_rewritten", unwatch ? "true" : "false");
  gpu::Context& context = device.context();
  kestrane::RecordQueue queue(context);
  kestrane::GuestMemory guest_memory(memory, device, queue);
  Require(guest_memory.Initialize(), "guest memory");

  // Goes up by one with each rewrite, at most 32 times in both measurements, so it never wraps and
  // each run's bytes differ from those before.
  uint8_t fill = 0;
  const auto upload = [&] {
    guest_memory.RequestRange(0, kBytes);
    guest_memory.TransitionBuffer();
    context.WaitIdle();
  };
  // Runs untimed before each run: it ends the previous frame, begins a new one and dirties every
  // page. The statistics are taken and dropped here so that the check below counts the last upload
  // alone.
  const auto rewrite = [&] {
    context.FinishFrame();
    guest_memory.BeginFrame();
    guest_memory.TakeUploadStatistics();
    std::memset(memory.TranslateVirtual(qor::guest::kPhysicalWindow), ++fill, kBytes);
  };
  const double seconds = benchmarks::BestSeconds(kRuns, upload, rewrite);
  // After 16 rewrites the last byte of the buffer must read 16. An older value there would mean
  // that the last run uploaded stale data.
  Require(guest_memory.TakeUploadStatistics().bytes_uploaded == kBytes &&
              context.ReadBuffer({&guest_memory.buffer(), kBytes - 1, 1}) == std::vector{fill},
          "every page is uploaded");
  // Can only be checked after the runs, since pages become unwatched by being rewritten. In the
  // watched case not a single page may have changed over.
  Require((guest_memory.unwatched_pages() != 0) == unwatch, "the pages take the intended path");
  if (unwatch) return {.whole = seconds, .arming = 0};

  const auto arm = [&] {
    memory.EnablePhysicalMemoryAccessCallbacks(0, kBytes, /*notify_of_writes=*/true,
                                               /*provide_data=*/false);
  };
  // The rewrite before each run touches all pages again, so that arming them has work to do each
  // time.
  return {.whole = seconds, .arming = benchmarks::BestSeconds(kRuns, arm, rewrite)};
}

}  // namespace

int main() {
  qor::cvar::SetFlagByName("kestrane_map_guest_memory", "false");
  const auto instance = gpu::Instance::Create({});
  Require(instance && instance->DefaultAdapter(), "a Vulkan adapter");
  const auto device = instance->CreateDevice(*instance->DefaultAdapter(), {});
  Require(device != nullptr, "a Vulkan device");
  const auto memory = qor::memory::Memory::Create();
  const UploadSeconds watched = GuestUploadSeconds(*device, *memory, /*unwatch=*/false);
  const UploadSeconds unwatched = GuestUploadSeconds(*device, *memory, /*unwatch=*/true);
  const double raw = RawUploadSeconds(*device, memory->physical_membase());
  benchmarks::Report("memory_upload", watched.whole, raw, 2);
  // Has no limit, because this cost is already contained in the row above.
  benchmarks::Report("memory_upload_arming", watched.arming, raw, {});
  benchmarks::Report("memory_upload_unwatched", unwatched.whole, raw, 2);
}
