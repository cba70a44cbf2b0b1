// AMD's FidelityFX API library, loaded from the game's own folder, and what its two users (the FSR
// 3.1 upscale of Fsr and frame generation of FrameGenerationLibrary) share: the device function
// lookup handed to it, its messages, frame times and resource records.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/vendor_upscalers/fidelityfx_api.h"
#include "platform/library.h"

namespace kestrane {

// The library's name, for platform::LibraryFileName: "amd_fidelityfx_vk.dll" on Windows.
inline constexpr std::string_view kFidelityFxLibrary = "amd_fidelityfx_vk";

// One loader of the library and the one context it makes. Destroying it releases nothing: the
// context and the library stay until the process ends.
class FidelityFxLibrary {
 public:
  // `subject` begins its messages: "[kestrane] {subject}: ".
  explicit FidelityFxLibrary(std::string_view subject) : subject_(subject) {}
  FidelityFxLibrary(const FidelityFxLibrary&) = delete;
  ~FidelityFxLibrary() { library_.KeepLoaded(); }

  // Loads the library from `folder` (the executable's), by its full path and never through a
  // search path, and takes `device`'s Vulkan device function lookup as FsrDeviceProcAddr's. True
  // when loaded, also when it already was. Start-up thread.
  [[nodiscard]] bool Load(gpu::Device& device, bool needs_configure, const platform::Path& folder);
  bool loaded() const { return static_cast<bool>(library_); }

  // Makes the context from `desc`, chained to a description of the device, after releasing the
  // one there is. Logs why it failed.
  [[nodiscard]] bool CreateContext(ffx::Header& desc);
  // Waits until the GPU is idle, then releases the context, if there is one.
  void DestroyContext();
  bool has_context() const { return context_ != nullptr; }

  // On the context. Configure needs a load that needed it.
  ffx::ReturnCode Configure(const ffx::Header& desc) { return configure_(&context_, &desc); }
  ffx::ReturnCode Dispatch(const ffx::Header& desc) { return dispatch_(&context_, &desc); }
  // The name of the library's version, "?" when it gives none.
  std::string VersionName();

 private:
  const std::string_view subject_;
  gpu::Device* device_ = nullptr;
  platform::Library library_;
  ffx::CreateContextFunction* create_context_ = nullptr;
  ffx::DestroyContextFunction* destroy_context_ = nullptr;
  ffx::ConfigureFunction* configure_ = nullptr;
  ffx::DispatchFunction* dispatch_ = nullptr;
  ffx::QueryFunction* query_ = nullptr;
  ffx::Context context_ = nullptr;
};

// The device function lookup given to the library: the Vulkan loader's, which both loaders store,
// with one more try for a name that ends in "KHR" or "EXT" without those letters, as the functions
// that became core are known by their plain names. Any thread.
ffx::VoidFunction FsrDeviceProcAddr(void* device, const char* name);
// Its rule, for any lookup.
ffx::VoidFunction LookUpDeviceFunction(ffx::DeviceFunctionLookup lookup, void* device,
                                       const char* name);

// Logs one of the library's messages as "[kestrane] {subject}: {text}", an error for type 0 and a
// warning otherwise, unless `counter` (one for each message callback) has counted 32 already.
// Characters beyond ASCII become "?". Any thread.
void LogLibraryMessage(std::atomic<uint32_t>& counter, std::string_view subject, uint32_t type,
                       const char16_t* text);

// Nanoseconds of a steady clock; tests give a clock of their own.
using NanosecondClock = int64_t (*)();
int64_t SteadyNanoseconds();

// The frame time the library is told, in milliseconds: the time since `last` (0: none, which gives
// 16.7), clamped to 1 ... 100. `last` becomes `now`.
float FrameTimeDelta(int64_t& last, int64_t now);

struct SurfaceFormat {
  gpu::Format format;
  uint32_t value;  // The library's.
};
// The entry of `table` for `format`; 0, which the library reads as no format, for none.
uint32_t FindSurfaceFormat(std::span<const SurfaceFormat> table, gpu::Format format);

// The library's record of a whole 2D texture. `format` is the library's surface format value.
ffx::Resource FsrResource(const gpu::Texture& texture, uint32_t format, uint32_t usage,
                          uint32_t state);

}  // namespace kestrane
