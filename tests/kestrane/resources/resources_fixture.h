#pragma once

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "kestrane/src/device/record_queue.h"
#include "kestrane/src/resources/guest_memory.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"

namespace kestrane {

inline constexpr uint32_t kPage = 4096;
using Bytes = std::vector<uint8_t>;

// A device, real guest memory with its write watches, and the renderer's copy of it.
class ResourcesTest : public test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    StartGuestMemory();
  }

  void StartGuestMemory() {
    guest_memory_ = std::make_unique<GuestMemory>(*memory_, render_device(), queue());
    ASSERT_TRUE(guest_memory_->Initialize());
  }

  // As guest code does it, through a window that the write watches cover.
  void Store(uint32_t address, uint8_t value, uint32_t count = 1) {
    std::memset(memory_->TranslateVirtual(qor::guest::kPhysicalWindow + address), value, count);
  }

  void NextFrame() { guest_memory_->BeginFrame(now_ += std::chrono::nanoseconds(16'666'667)); }

  Bytes ReadBack(const gpu::BufferRange& range) {
    queue().Flush();
    return context().ReadBuffer(range);
  }

  test::ScopedFlag no_map_ahead_{"kestrane_map_guest_memory", "false"};
  test::CapturedLog log_;
  WatchPolicy::TimePoint now_;
  std::unique_ptr<qor::memory::Memory> memory_ = qor::memory::Memory::Create();
  std::unique_ptr<GuestMemory> guest_memory_;
};

}  // namespace kestrane
