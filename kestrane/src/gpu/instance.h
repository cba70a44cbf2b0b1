// The way into the GPU layer: load Vulkan, look at the adapters, make a device on one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kestrane/src/gpu/adapter.h"
#include "kestrane/src/gpu/device.h"

namespace kestrane::gpu {

enum class Severity : uint8_t { kInfo, kWarning, kError };

// `source` is the function that failed, or the validation layer's name for its finding. Called from
// any thread, for as long as any object of the instance lives.
using MessageHandler =
    std::function<void(Severity severity, std::string_view message, std::string_view source)>;

// Makes the adapters look poorer than they are, so that tests reach the fallbacks.
struct CapabilityOverride {
  std::function<void(AdapterInfo&)> adjust{};
  std::vector<Format> missing_formats{};
};

struct InstanceOptions {
  MessageHandler on_message{};
  // The validation layer with synchronisation validation, if it is installed. A layer that the
  // environment switches on reports to `on_message` as well.
  bool validation = false;
  CapabilityOverride capabilities{};
};

// Features are enabled where the adapter has them; these choose among those that have a price.
struct DeviceOptions {
  bool dynamic_rendering = true;
  bool pipeline_library = false;  // Needs dynamic rendering.
  bool shader_float16 = false;
  uint32_t compile_threads = 4;
  uint64_t dynamic_heap_size = uint64_t{256} << 20;  // For all the frames in flight.
};

class Instance {
 public:
  // Null when there is no Vulkan loader or no driver.
  static std::unique_ptr<Instance> Create(InstanceOptions options);
  virtual ~Instance() = default;

  // The loader's version, up to the 1.3 that is asked for.
  virtual ApiVersion api_version() const = 0;
  virtual bool validating() const = 0;
  virtual std::span<const AdapterInfo> adapters() const = 0;
  // The first usable adapter of the best type.
  std::optional<size_t> DefaultAdapter() const;

  // The device does not need the instance to live on.
  virtual std::unique_ptr<Device> CreateDevice(size_t adapter, const DeviceOptions& options) = 0;
};

}  // namespace kestrane::gpu
