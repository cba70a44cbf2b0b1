/*
 * Checks guest memory through its windows onto physical pages, its write callbacks and its
 * allocators. The fixture registers a callback that records the start of each reported write. A
 * test arms a range with Watch, writes through a window address and compares writes_ with the
 * pages it expects.
 */
#include "qor/memory/memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "qorlith-sdk/src/memory/guest_memory.h"
#include "standin/runtime/system/memory_layout.h"

namespace qor::memory {
namespace {

using testing::ElementsAre;

class MemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(memory_);
    writes_.reserve(1024);  // The callback runs in the fault handler, which must not allocate.
    // The returned range names the pages that this listener no longer wants watched. Multiplying
    // the length by pages_dropped_ lets a test claim more than the page that was hit.
    handle_ = memory_->RegisterPhysicalMemoryInvalidationCallback(
        [](void* context, uint32_t start, uint32_t length, bool) {
          auto& self = *static_cast<MemoryTest*>(context);
          self.writes_.push_back(start);
          return std::pair(start, length * self.pages_dropped_);
        },
        this);
  }

  void Watch(uint32_t start, uint32_t length) {
    memory_->EnablePhysicalMemoryAccessCallbacks(start, length, true, false);
  }

  // The fences tell the compiler that the fault handler may run in between.
  void Write(uint32_t address) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    GuestView(memory_->virtual_membase()).Write<uint32_t>(address, 0x11223344);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }

  std::unique_ptr<Memory> memory_ = Memory::Create();
  void* handle_ = nullptr;
  std::vector<uint32_t> writes_;
  uint32_t pages_dropped_ = 1;
};

TEST_F(MemoryTest, EveryWindowShowsTheSameBigEndianPagesAndReportsItsFirstWrite) {
  // All three addresses fall in physical page 0x5000. The last is 0xE0004030 because that window
  // lies 0x1000 further on: it reaches 0x5030, as the final read through 0xA0005032 confirms.
  for (const uint32_t address : {0xA0005010, 0xC0005020, 0xE0004030}) {
    writes_.clear();
    Watch(0x5000, 1);
    Write(address);
    // The first write ended the watch on this page, so the second goes unreported.
    Write(address);
    EXPECT_THAT(writes_, ElementsAre(0x5000));
    EXPECT_EQ(*TranslatePhysical(*memory_, Memory::GetPhysicalAddress(address)), 0x11);
  }
  EXPECT_EQ(GuestView(memory_->virtual_membase()).Read<uint16_t>(0xA0005032), 0x3344);
}

TEST_F(MemoryTest, ReadsAndThePhysicalViewGoUnnoticed) {
  Watch(0x5000, 0x1000);
  *TranslatePhysical(*memory_, 0x5003) = 9;
  // The byte at 0x5003 is the lowest of a big-endian word, so the word reads as 9.
  EXPECT_EQ(GuestView(memory_->virtual_membase()).Read<uint32_t>(0xA0005000), 9u);
  EXPECT_THAT(writes_, ElementsAre());
}

TEST_F(MemoryTest, OnlyPagesThatEveryListenerDroppedStopBeingWatched) {
  pages_dropped_ = 3;
  memory_->RegisterPhysicalMemoryInvalidationCallback(
      [](void*, uint32_t start, uint32_t length, bool) { return std::pair(start, length * 2); },
      nullptr);
  Watch(0x10000, 0x3000);
  for (const uint32_t address : {0xA0010000, 0xA0011000, 0xA0012000}) Write(address);
  // One listener drops three pages and the other two, so only 0x10000 and 0x11000 are dropped by
  // both. The write to 0x11000 is therefore silent, and 0x12000 is still reported.
  EXPECT_THAT(writes_, ElementsAre(0x10000, 0x12000));

  memory_->UnregisterPhysicalMemoryInvalidationCallback(handle_);
  Watch(0x10000, 1);
  Write(0xA0010000);
  EXPECT_EQ(writes_.size(), 2u);
}

TEST_F(MemoryTest, ThreadsThatFaultTogetherReportEachPageOnce) {
  // The 200 reports must fit into the 1024 entries reserved in SetUp, or the callback would
  // allocate in the fault handler.
  constexpr uint32_t kPages = 200;
  Watch(0, kPages * page_size());
  std::vector<std::jthread> threads;
  for (uint32_t i = 0; i < 4; ++i) {
    threads.emplace_back([this, i] {
      for (uint32_t page = 0; page < kPages; ++page)
        Write(kPhysicalWindow + page * page_size() + i * 8);
    });
  }
  // Joins the threads, so that writes_ is complete before it is read.
  threads.clear();
  EXPECT_EQ(writes_.size(), kPages);
}

TEST_F(MemoryTest, AllocationsAreAlignedAccessibleAndBounded) {
  memory_->Allocate(3);
  const uint32_t block = memory_->Allocate(100, 256);
  EXPECT_EQ(block % 256, 0u);
  EXPECT_TRUE(IsAccessible(block, 100));
  EXPECT_EQ(Memory::GetPhysicalAddress(block), kNoPhysicalAddress);
  // A request for the whole of physical memory is refused with address 0.
  EXPECT_EQ(memory_->AllocatePhysical(kPhysicalMemorySize), 0u);
  EXPECT_FALSE(IsAccessible(0, 4));
  EXPECT_FALSE(IsAccessible(0xFFFFF000, 4));
}

}  // namespace
}  // namespace qor::memory
