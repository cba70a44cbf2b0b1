/*
 * Builds two sentences for the log, one about the computer and one about the GPU. DescribeMachine
 * gathers its facts from the platform calls, DescribeGpu from the information, limits and features
 * that an existing device reports. The helpers each turn one part into a phrase that fits into the
 * larger format string, so their spaces and brackets belong to the final wording. Nothing is kept
 * between calls.
 */
#include "kestrane/src/device/descriptions.h"

#include <fmt/format.h>

#include <bit>
#include <map>

#include "platform/machine.h"

namespace kestrane {
namespace {

// An integer, so sizes divided by it are rounded down: a limit of 4294967295 bytes reads as 4095
// MB.
constexpr uint64_t kMebibyte = 1 << 20;
// A double, so that the division keeps its fraction: 17000000000 bytes read as 15.8 GB.
constexpr double kGibibyte = 1 << 30;

// Empty unless the cores differ in class. The text starts with a space because it is put straight
// after the word "cores". The map sorts by class number: four single-threaded cores of class 0
// come before eight two-way cores of class 1, which count 16 logical processors.
std::string DescribeEfficiencyClasses(std::span<const platform::ProcessorCore> cores) {
  struct Count {
    uint32_t cores = 0;
    uint32_t logical_processors = 0;
  };
  std::map<uint32_t, Count> classes;
  for (const platform::ProcessorCore& core : cores) {
    ++classes[core.efficiency_class].cores;
    classes[core.efficiency_class].logical_processors += core.logical_processors;
  }
  if (classes.size() < 2) return {};

  std::vector<std::string> texts;
  for (const auto& [number, count] : classes) {
    texts.push_back(fmt::format("{} of efficiency class {} with {} logical processors", count.cores,
                                number, count.logical_processors));
  }
  return fmt::format(" ({})", fmt::join(texts, ", "));
}

// The version stays in hexadecimal, as vendors pack its bits in different ways.
std::string DescribeDriver(const gpu::AdapterInfo& info) {
  if (info.driver_name.empty()) return fmt::format("driver version {:#x}", info.driver_version);
  return fmt::format("driver {} {} ({:#x})", info.driver_name, info.driver_info,
                     info.driver_version);
}

std::string DescribeHeaps(std::span<const gpu::MemoryHeap> heaps) {
  std::vector<std::string> texts;
  for (const gpu::MemoryHeap& heap : heaps) {
    // Host visibility is mentioned for device-local heaps only.
    texts.push_back(fmt::format("{} MB {}{}", heap.size / kMebibyte,
                                heap.device_local ? "device-local" : "system",
                                heap.device_local && heap.host_visible ? " (host-visible)" : ""));
  }
  return fmt::format("{}", fmt::join(texts, ", "));
}

// Blending is asked about only once the format is known to work as a colour target.
const char* DescribeTargetSupport(const gpu::Device& device, gpu::Format format) {
  if (!device.Supports(format, gpu::Usage::kColorTarget)) return "no";
  return device.FormatUsage(format).blendable ? "yes, blended" : "yes, not blended";
}

}  // namespace

std::string DescribeMachine() {
  const std::string name = platform::ProcessorName();
  const std::vector<platform::ProcessorCore> cores = platform::ListProcessorCores();
  uint32_t logical_processors = 0;
  for (const platform::ProcessorCore& core : cores) logical_processors += core.logical_processors;
  // One bit stands for one logical processor, so a mask of 0xff00 counts as 8.
  const uint64_t mask = platform::ProcessAffinityMask();
  const std::optional<uint32_t> parked = platform::ParkedProcessors(mask);

  return fmt::format(
      "{}, {} cores{} and {} logical processors; the process on {} of them (mask {:#x}, {} parked "
      "now); {:.1f} GB of memory",
      name.empty() ? "an unknown processor" : name, cores.size(), DescribeEfficiencyClasses(cores),
      logical_processors, std::popcount(mask), mask,
      parked ? std::to_string(*parked) : "unknown how many",
      platform::PhysicalMemoryBytes() / kGibibyte);
}

std::string DescribeGpu(const gpu::Device& device) {
  const gpu::AdapterInfo& info = device.info();
  return fmt::format(
      "{} ({:04X}:{:04X}), Vulkan {}.{}.{}, {}; memory heaps: {}; a storage buffer up to {} MB, {} "
      "sampled images a stage, {} dynamic uniform buffers a set; sparse residency of buffers {}; "
      "render targets of R16G16_SNORM {}, of R16G16B16A16_SNORM {}",
      info.name, info.vendor_id, info.device_id, info.api_version.major, info.api_version.minor,
      info.api_version.patch, DescribeDriver(info), DescribeHeaps(info.heaps),
      info.limits.max_storage_buffer_range / kMebibyte, info.limits.max_sampled_images_per_stage,
      info.limits.max_dynamic_uniform_buffers, info.features.sparse_buffers ? "yes" : "no",
      DescribeTargetSupport(device, gpu::Format::kRg16Snorm),
      DescribeTargetSupport(device, gpu::Format::kRgba16Snorm));
}

}  // namespace kestrane
