/*
 * Finds the library's entry points, makes and releases the one context that each loader holds, and
 * gives both users their shared helpers. Load comes first and fills the function pointers;
 * CreateContext then gives the context that Configure, Dispatch and VersionName act on. The Vulkan
 * lookup belongs to the whole process, because the library calls back through a plain function
 * that carries no object.
 */
#include "kestrane/src/vendor_upscalers/fidelityfx_library.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

constexpr uint32_t kLoggedMessages = 32;
constexpr float kFirstFrameMs = 16.7f;
constexpr float kShortestFrameMs = 1;
constexpr float kLongestFrameMs = 100;

// Written by every successful load, before any context exists; read on the library's threads.
std::atomic<ffx::DeviceFunctionLookup> vulkan_lookup{nullptr};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

bool FidelityFxLibrary::Load(gpu::Device& device, bool needs_configure,
                             const platform::Path& folder) {
  device_ = &device;
  // A repeat call keeps the pointers found before. They stay valid because library_ still holds
  // the module that they point into.
  if (library_) return true;
  const std::string file = platform::LibraryFileName(kFidelityFxLibrary);
  // Without a folder there is no full path, and a bare name would be searched for.
  platform::Library library;
  if (!folder.empty()) library = platform::Library::Load(folder / file);
  if (!library) {
    QOR_LOG_WARN("[kestrane] {}: {} is not next to the game's executable", subject_, file);
    return false;
  }

  const auto lookup =
      reinterpret_cast<ffx::DeviceFunctionLookup>(device.native_handles().get_device_proc_addr);
  create_context_ = library.Find<ffx::CreateContextFunction>("ffxCreateContext");
  destroy_context_ = library.Find<ffx::DestroyContextFunction>("ffxDestroyContext");
  configure_ = library.Find<ffx::ConfigureFunction>("ffxConfigure");
  dispatch_ = library.Find<ffx::DispatchFunction>("ffxDispatch");
  query_ = library.Find<ffx::QueryFunction>("ffxQuery");
  // ffxConfigure counts as missing only for a caller that asks for it, so a library without it can
  // still serve the upscaler.
  if (!lookup || !create_context_ || !destroy_context_ || !dispatch_ || !query_ ||
      (needs_configure && !configure_)) {
    QOR_LOG_WARN("[kestrane] {}: {} or the Vulkan loader lacks an entry point", subject_, file);
    // `library` is freed on return, and nothing may point into it.
    create_context_ = nullptr;
    destroy_context_ = nullptr;
    configure_ = nullptr;
    dispatch_ = nullptr;
    query_ = nullptr;
    return false;
  }
  // Stored only once every entry point is found, so a load that fails leaves an earlier lookup in
  // force. Moving the module into library_ keeps the pointers usable after this function returns.
  vulkan_lookup = lookup;
  library_ = std::move(library);
  return true;
}

bool FidelityFxLibrary::CreateContext(ffx::Header& desc) {
  // The old context goes before anything is checked, so every failure below leaves has_context()
  // false and never an outdated context.
  DestroyContext();
  if (!library_) return false;
  const gpu::NativeHandles handles = device_->native_handles();
  if (!handles.device) return false;

  ffx::BackendVulkanDesc backend = {.header = {ffx::description::kBackendVulkan, nullptr},
                                    .device = handles.device,
                                    .physical_device = handles.physical_device,
                                    .device_function_lookup = FsrDeviceProcAddr};
  desc.next = &backend.header;
  ffx::Context context = nullptr;
  const ffx::ReturnCode code = create_context_(&context, &desc, nullptr);
  // `backend` lives on this call's stack, so the link is cut before returning; otherwise the
  // caller's description would keep a dangling pointer.
  desc.next = nullptr;
  if (code != ffx::kOk || !context) {
    QOR_LOG_ERROR("[kestrane] {}: the context could not be created (FidelityFX error {})", subject_,
                  code);
    return false;
  }
  context_ = context;
  return true;
}

void FidelityFxLibrary::DestroyContext() {
  if (!context_) return;
  // Commands already handed to the GPU may still use the context's resources, so they must finish
  // before those are released. device_ is set here, since a context can only exist after a load.
  device_->context().WaitIdle();
  destroy_context_(&context_, nullptr);
  context_ = nullptr;
}

std::string FidelityFxLibrary::VersionName() {
  // Members not named start at zero, so version_name stays null when the library writes nothing,
  // and the result is then "?".
  ffx::ProviderVersionQuery version = {.header = {ffx::description::kProviderVersion, nullptr}};
  query_(&context_, &version.header);
  return version.version_name ? version.version_name : "?";
}

uint32_t FindSurfaceFormat(std::span<const SurfaceFormat> table, gpu::Format format) {
  for (const SurfaceFormat& entry : table) {
    if (entry.format == format) return entry.value;
  }
  return ffx::surface_format::kUnknown;
}

// The full name is tried first, so the suffixed function wins when the loader knows both. For
// "vkCmdPipelineBarrier2KHR" the second try is "vkCmdPipelineBarrier2". The shortened name is
// copied into a string because a view cut short has no terminating zero where the lookup needs
// one.
ffx::VoidFunction LookUpDeviceFunction(ffx::DeviceFunctionLookup lookup, void* device,
                                       const char* name) {
  if (const ffx::VoidFunction function = lookup(device, name)) return function;
  const std::string_view text = name;
  constexpr size_t kSuffix = 3;
  if (text.size() <= kSuffix || !(EndsWith(text, "KHR") || EndsWith(text, "EXT"))) return nullptr;
  return lookup(device, std::string(text.substr(0, text.size() - kSuffix)).c_str());
}

ffx::VoidFunction FsrDeviceProcAddr(void* device, const char* name) {
  const ffx::DeviceFunctionLookup lookup = vulkan_lookup;
  return lookup ? LookUpDeviceFunction(lookup, device, name) : nullptr;
}

void LogLibraryMessage(std::atomic<uint32_t>& counter, std::string_view subject, uint32_t type,
                       const char16_t* text) {
  // fetch_add returns the count before adding, so calls that see 0 to 31 are logged. Being atomic,
  // it gives two threads different numbers.
  if (counter.fetch_add(1) >= kLoggedMessages) return;
  std::string bytes;
  // This goes by UTF-16 unit, so a character stored as a surrogate pair becomes two question
  // marks. A null text gives an empty message.
  for (const char16_t* c = text; c && *c; ++c) bytes += *c < 128 ? static_cast<char>(*c) : '?';
  if (type == 0) {
    QOR_LOG_ERROR("[kestrane] {}: {}", subject, bytes);
  } else {
    QOR_LOG_WARN("[kestrane] {}: {}", subject, bytes);
  }
}

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// With `last` at 1,000,000,000 and `now` at 1,008,000,000 the result is 8; a pause of two seconds
// gives 100 instead of 2000. `last` takes the unclamped time, so a long pause affects one result
// only.
float FrameTimeDelta(int64_t& last, int64_t now) {
  constexpr double kNanosecondsPerMs = 1e6;
  const float ms = last != 0 ? static_cast<float>((now - last) / kNanosecondsPerMs) : kFirstFrameMs;
  last = now;
  return std::clamp(ms, kShortestFrameMs, kLongestFrameMs);
}

// The record holds the bare image handle and keeps nothing alive. It also only declares a state:
// the caller must have the texture transitioned to match it.
ffx::Resource FsrResource(const gpu::Texture& texture, uint32_t format, uint32_t usage,
                          uint32_t state) {
  return {.image = texture.native_image(),
          .description = {.type = ffx::kResourceTexture2D,
                          .format = format,
                          .width = texture.width(),
                          .height = texture.height(),
                          .depth = 1,
                          .mip_count = 1,
                          .flags = 0,
                          .usage = usage},
          .state = state};
}

}  // namespace kestrane
