/*
 * Checks how shared memory tracks which guest pages are current and whom it notifies when they
 * change. Request asks for ranges and returns the page runs that the recording subclass was told
 * to upload, emptying the record each time. Guest stores, GPU writes and resets are then applied,
 * and a repeated request shows which pages they dropped. Range watches write letters into one
 * string, so both their order and their cause can be compared.
 */
#include <gtest/gtest.h>

#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/qorlith-sdk/graphics/recording_shared_memory.h"

namespace qor::graphics {
namespace {

using Runs = RecordingSharedMemory::Runs;
using Dropped = std::pair<uint32_t, uint32_t>;
constexpr uint32_t kPage = xenos::kPageSize;

class SharedMemoryTest : public testing::Test {
 protected:
  Runs Request(std::vector<MemoryRange> ranges) {
    EXPECT_TRUE(shared_.RequestRanges(ranges));
    return shared_.TakeUploads();
  }

  // Each firing appends the watch's name, in capitals when the GPU caused it.
  RangeWatch* Watch(uint32_t start, uint32_t length, char name) {
    // The lambda captures nothing, so it can serve as a plain callback; the string and the letter
    // reach it through the context arguments.
    const auto note = [](const GlobalLock&, void* fired, void*, uint64_t name, bool by_gpu) {
      *static_cast<std::string*>(fired) += static_cast<char>(by_gpu ? std::toupper(name) : name);
    };
    return shared_.AddRangeWatch(start, length, note, &fired_, nullptr, name);
  }

  std::string fired_;
  std::unique_ptr<memory::Memory> memory_ = memory::Memory::Create();
  RecordingSharedMemory shared_{*memory_};
};

// The first request mixes unordered, overlapping and empty ranges; the empty one is ignored
// despite its address. Pages 62 to 64 merge into one run and stay valid, so the later request for
// pages 0 to 199 splits around them into 62 and 135 pages.
TEST_F(SharedMemoryTest, UploadsEachInvalidPageOnceInAsFewRunsAsPossible) {
  EXPECT_EQ(
      Request({{62 * kPage + 100, 4}, {62 * kPage, 4}, {63 * kPage, 2 * kPage}, {0xFFFFFFFF, 0}}),
      (Runs{{62, 3}}));
  EXPECT_EQ(Request({{62 * kPage, 3 * kPage}}), Runs{});
  EXPECT_EQ(Request({{0, 200 * kPage}, {10 * kPage, kPage}}), (Runs{{0, 62}, {65, 135}}));
  EXPECT_EQ(Request({{0x1FFFFFFF, 1}}), (Runs{{kPageCount - 1, 1}}));
}

// The ranges found current are answered without a look at the pages, but only as they were asked.
TEST_F(SharedMemoryTest, ARangeFoundCurrentAnswersOnlyForItsOwnStartAndLength) {
  EXPECT_EQ(Request({{5 * kPage, kPage}}), (Runs{{5, 1}}));
  EXPECT_EQ(Request({{5 * kPage, kPage}}), Runs{});
  EXPECT_EQ(Request({{5 * kPage, kPage}}), Runs{});
  // The same start with a greater length must still look at page 6, which has not been uploaded.
  EXPECT_EQ(Request({{5 * kPage, 2 * kPage}}), (Runs{{6, 1}}));
  EXPECT_EQ(Request({{4 * kPage, kPage}}), (Runs{{4, 1}}));
  EXPECT_TRUE(shared_.RequestRange(5 * kPage, 0));
  EXPECT_EQ(shared_.TakeUploads(), Runs{});
}

TEST_F(SharedMemoryTest, OneRangeOutOfBoundsFailsTheWholeRequest) {
  // The first bad range ends one byte past the limit. The end of the second wraps to 0x1000 in 32
  // bits, so a check on the wrapped sum would accept it. The valid range before them must not be
  // uploaded either.
  for (const MemoryRange bad : {MemoryRange{0x1FFFFFFF, 2}, {0xFFFFF000, 0x2000}}) {
    EXPECT_FALSE(shared_.RequestRanges(std::vector<MemoryRange>{{0, 4}, bad}));
  }
  EXPECT_EQ(shared_.TakeUploads(), Runs{});
  EXPECT_EQ(shared_.OnPhysicalWrite(0x20000000, 4, false), kNothingDropped);
}

TEST_F(SharedMemoryTest, AGuestStoreDropsItsBlockUpToPagesThatTheGpuWrote) {
  Request({{0, 192 * kPage}});
  *memory_->TranslateVirtual(guest::kPhysicalWindow + 100 * kPage) = 1;
  // A store to page 100 drops the whole block of 64 pages around it, 64 to 127.
  EXPECT_EQ(Request({{0, 192 * kPage}}), (Runs{{64, 64}}));

  // Found current just before a store and a reset, the range still loses the pages they drop.
  EXPECT_EQ(Request({{0, 192 * kPage}}), Runs{});
  shared_.MarkWrittenByGpu(98 * kPage, 1);
  shared_.MarkWrittenByGpu(103 * kPage, 1);
  // Pages 98 and 103 now hold GPU data, so the dropped block shrinks to pages 99 to 102. The exact
  // write on the next line drops page 10 alone.
  EXPECT_EQ(shared_.OnPhysicalWrite(100 * kPage, 1, false), Dropped(99 * kPage, 4 * kPage));
  EXPECT_EQ(shared_.OnPhysicalWrite(10 * kPage, 1, true), Dropped(10 * kPage, kPage));
  EXPECT_EQ(Request({{0, 192 * kPage}}), (Runs{{10, 1}, {99, 4}}));

  EXPECT_EQ(Request({{0, 192 * kPage}}), Runs{});
  shared_.Reset();
  // A reset also spares pages 98 and 103, which leaves three runs around them.
  EXPECT_EQ(Request({{0, 192 * kPage}}), (Runs{{0, 98}, {99, 4}, {104, 88}}));
}

TEST_F(SharedMemoryTest, RangeWatchesFireOnceAndOnlyWhenTouched) {
  constexpr uint32_t kBucketEdge = 4 << 20;
  Watch(kBucketEdge - 8, 16, 'a');
  Watch(kBucketEdge + kPage, 16, 'b');
  shared_.RemoveRangeWatch(Watch(kBucketEdge - 8, 16, 'c'));
  Watch(0x1FFFFFF0, 0x1000, 'd');
  EXPECT_EQ(Watch(0, 0, 'e'), nullptr);

  // Touches both sides of the bucket edge that watch a spans, yet it fires once. The repeated
  // write finds it gone.
  shared_.OnPhysicalWrite(kBucketEdge - 1, 2, true);
  shared_.OnPhysicalWrite(kBucketEdge - 1, 2, true);
  EXPECT_EQ(fired_, "a");
  shared_.MarkWrittenByGpu(kBucketEdge + kPage, 1);
  shared_.Reset();
  EXPECT_EQ(fired_, "aBD");
}

TEST_F(SharedMemoryTest, AWatchMayRemoveAnotherThatIsAboutToFire) {
  const auto remove = [](const GlobalLock&, void* shared, void* other, uint64_t, bool) {
    static_cast<SharedMemory*>(shared)->RemoveRangeWatch(static_cast<RangeWatch*>(other));
  };
  Watch(0, 4, 'a');
  // Watch b is registered while the arguments are evaluated, so it exists before its remover. The
  // cast to the base class matters because the callback turns the void pointer back into a
  // SharedMemory pointer.
  shared_.AddRangeWatch(0, 4, remove, static_cast<SharedMemory*>(&shared_), Watch(0, 4, 'b'), 0);
  shared_.OnPhysicalWrite(0, 1, true);
  EXPECT_EQ(fired_, "a");
}

}  // namespace
}  // namespace qor::graphics
