// A tiled 2048 x 2048 RGBA texture that the guest has rewritten.
//   texture_unchanged: with the same bytes, against hashing them once and copying them once.
//   texture_load: with other bytes, against a memcpy into a staging buffer and one
//   vkCmdCopyBufferToImage, which neither untiles nor notices changes.

#include <xxhash.h>

#include <cstring>
#include <vector>

#include "benchmarks/harness.h"
#include "benchmarks/raw_buffer.h"
#include "kestrane/src/device/device.h"
#include "kestrane/src/resources/guest_memory.h"
#include "kestrane/src/resources/resolved_textures.h"
#include "kestrane/src/resources/textures/guest_textures.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/support/texture_fetch.h"

namespace {

using benchmarks::Require;
namespace gpu = kestrane::gpu;

constexpr uint32_t kSize = 2048;
// 2048 * 2048 * 4 is 16,777,216 bytes, or 16 MiB.
constexpr uint32_t kBytes = kSize * kSize * 4;
constexpr test::GuestTexture kTexture{.width = kSize, .height = kSize, .tiled = true};
constexpr int kRuns = 20;

double HashAndCopySeconds(const uint8_t* source) {
  // Allocated and zeroed before the timing, so the runs don't pay for fresh pages.
  std::vector<uint8_t> copy(kBytes);
  return benchmarks::BestSeconds(kRuns, [&] {
    // Keeps the compiler from dropping a hash that nothing reads.
    benchmark::DoNotOptimize(XXH3_64bits(source, kBytes));
    std::memcpy(copy.data(), source, kBytes);
    benchmark::DoNotOptimize(copy);
  });
}

double RawLoadSeconds(gpu::Device& device, const uint8_t* source) {
  // Loads the device's functions into volk's global pointers, through which RawBuffer and the copy
  // below call Vulkan.
  volkLoadDevice(static_cast<VkDevice>(device.native_handles().device));
  benchmarks::RawBuffer staging(
      device.native_handles(), kBytes,
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  void* const mapped = staging.Map();
  const auto texture =
      device.CreateTexture({.format = gpu::Format::kRgba8Unorm, .width = kSize, .height = kSize});
  gpu::Context& context = device.context();
  // Done once, outside the timing. The texture stays in the transfer layout that every copy names.
  context.Transition(*texture, gpu::ResourceState::kCopyDest);
  return benchmarks::BestSeconds(kRuns, [&] {
    std::memcpy(mapped, source, kBytes);
    // The row length and height are left at 0, which means tightly packed rows, as memcpy leaves
    // them.
    const VkBufferImageCopy region{.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                                   .imageExtent = {kSize, kSize, 1}};
    vkCmdCopyBufferToImage(static_cast<VkCommandBuffer>(context.NativeCommandBuffer()),
                           staging.handle(), static_cast<VkImage>(texture->native_image()),
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    // Includes the GPU's copy in the time and keeps the next memcpy from overwriting bytes still
    // being read. After the last run it also lets the staging buffer be destroyed.
    context.WaitIdle();
  });
}

}  // namespace

int main() {
  // Set before the device and the guest memory are created, so that they start with it.
  qor::cvar::SetFlagByName("kestrane_map_guest_memory", "false");
  kestrane::Device device;
  Require(device.Create(/*window=*/nullptr, /*fsr=*/false, /*threads=*/0), "a Vulkan device");
  const auto memory = qor::memory::Memory::Create();
  kestrane::GuestMemory guest_memory(*memory, device.render_device(), device.record_queue());
  // Declared before the texture cache, which is given a reference to it, and so destroyed after
  // it.
  const auto registers = std::make_unique<qor::graphics::RegisterFile>();
  registers->SetFetchConstant(0, kTexture.FetchConstant());
  kestrane::ResolvedTextures resolved;
  kestrane::GuestTextures textures(*registers, guest_memory, resolved, device.render_device(),
                                   device.record_queue());
  Require(guest_memory.Initialize() && textures.Initialize(), "the texture cache");

  uint8_t* const texels = memory->TranslateVirtual(qor::guest::kPhysicalWindow + kTexture.base);
  // Ends the frame and starts another before writing, so each request falls in a new frame and
  // finds the texture written since the last one.
  const auto rewrite = [&](uint8_t value) {
    device.context().FinishFrame();
    guest_memory.BeginFrame();
    std::memset(texels, value, kBytes);
  };
  const auto request = [&] { textures.RequestTextures(1); };
  const auto load = [&] {
    request();
    // Counts the upload on the GPU, as RawLoadSeconds does.
    device.context().WaitIdle();
  };
  uint8_t fill = 0;
  // Each rewrite uses the next value, 1, 2 and so on, so the bytes differ from those loaded
  // before. The unchanged runs then write the last value again.
  const double changed = benchmarks::BestSeconds(kRuns, load, [&] { rewrite(++fill); });
  // No work reaches the GPU, so there is none to wait for.
  const double unchanged = benchmarks::BestSeconds(kRuns, request, [&] { rewrite(fill); });
  // Each kind must be counted exactly 20 times. An unchanged texture that was loaded again, or a
  // change that was missed, would upset the counts and make the times meaningless.
  Require(textures.statistics().loads == kRuns && textures.statistics().unchanged_loads == kRuns,
          "only changed bytes are loaded");

  benchmarks::Report("texture_unchanged", unchanged, HashAndCopySeconds(texels), 2);
  benchmarks::Report("texture_load", changed, RawLoadSeconds(device.render_device(), texels), {});
}
