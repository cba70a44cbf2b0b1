/*
 * Gathers the device's messages under a mutex, and at the end of the test turns those that nobody
 * took into failures.
 */
#include "tests/support/gpu/gpu_test.h"

#include <utility>

namespace test {

using kestrane::gpu::Severity;

GpuTest::~GpuTest() {
  // Destroying the device can itself report something, so it goes before the reports are read.
  device_.reset();
  for (const std::string& report : TakeReports()) ADD_FAILURE() << report;
}

void GpuTest::CreateDevice(kestrane::gpu::CapabilityOverride capabilities,
                           platform::NativeWindow window) {
  const auto collect = [this](Severity severity, std::string_view message, std::string_view) {
    const std::lock_guard lock(mutex_);
    if (severity != Severity::kInfo) reports_.emplace_back(message);
  };
  // The old device is gone before the new one is made; its reports stay in the list.
  device_.reset();
  device_ = std::make_unique<kestrane::Device>(kestrane::gpu::InstanceOptions{
      .on_message = collect, .validation = true, .capabilities = std::move(capabilities)});
  ASSERT_TRUE(device_->Create(window, /*fsr=*/false, /*threads=*/2));
}

std::vector<std::string> GpuTest::TakeReports() {
  const std::lock_guard lock(mutex_);
  return std::exchange(reports_, {});
}

}  // namespace test
