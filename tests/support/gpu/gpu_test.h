// A fixture with a device of its own and no window. The validation layer, synchronisation
// validation included, watches where it is installed, and anything that it or the GPU layer reports
// fails the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestrane/src/device/device.h"

namespace test {

class GpuTest : public testing::Test {
 protected:
  void SetUp() override { CreateDevice(); }
  // After the members of derived fixtures, so that what they destroy is validated too.
  ~GpuTest() override;

  // Replaces the device: with poorer capabilities, or after the options it reads have changed.
  void CreateDevice(kestrane::gpu::CapabilityOverride capabilities = {},
                    platform::NativeWindow window = nullptr);

  kestrane::Device& device() { return *device_; }
  kestrane::gpu::Device& render_device() { return device_->render_device(); }
  kestrane::gpu::Context& context() { return device_->context(); }
  kestrane::RecordQueue& queue() { return device_->record_queue(); }

  // For tests that provoke a report: what has been reported so far, which is then forgiven.
  std::vector<std::string> TakeReports();

 private:
  std::mutex mutex_;
  std::vector<std::string> reports_;
  std::unique_ptr<kestrane::Device> device_;
};

}  // namespace test
