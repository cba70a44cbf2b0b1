/*
 * Stores into guest memory, requests ranges of it and compares the renderer's GPU buffer with the
 * guest's bytes, while statistics tell how much was uploaded, compared or caught by a write watch.
 * Tests that change an option read at construction call StartGuestMemory again after setting the
 * flag. The frame clock moves only through NextFrame, so the windows for unwatching and watching
 * pages are exact frame counts. The last tests exercise MapAhead, MemoryCheckPool and WatchPolicy
 * without a GPU.
 */
#include <numeric>
#include <thread>

#include "kestrane/src/resources/map_ahead.h"
#include "kestrane/src/resources/memory_check_pool.h"
#include "platform/reserved_memory.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/kestrane/resources/resources_fixture.h"
#include "tests/support/wait.h"

namespace kestrane {
namespace {

constexpr uint32_t kAddress = 0x100000;

class GuestMemoryTest : public ResourcesTest {
 protected:
  // Whether a request leaves the buffer with what guest memory holds.
  bool RequestMakesCurrent(uint32_t address, uint32_t size) {
    // A refused request ends the check before the read back. ReadBack flushes the queue first, so
    // recorded uploads are in the buffer by then.
    return guest_memory_->RequestRange(address, size) &&
           std::memcmp(InBuffer(address, size).data(), qor::guest::PhysicalHost(*memory_, address),
                       size) == 0;
  }

  Bytes InBuffer(uint32_t address, uint32_t size) {
    return ReadBack({&guest_memory_->buffer(), address, size});
  }
  // Taking resets the counters, so many calls ignore the result and merely begin a new
  // measurement.
  uint64_t TakeUploadedBytes() { return guest_memory_->TakeUploadStatistics().bytes_uploaded; }
  uint64_t TakeFaults() { return guest_memory_->TakeWatchStatistics().cpu_invalidations; }

  // Each frame has one changed byte and one request, the pattern that makes a page count as
  // rewritten. The ASSERT leaves just this helper, not the test that called it.
  void RewriteForFrames(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      NextFrame();
      Store(kAddress + 5, ++value_);
      ASSERT_TRUE(RequestMakesCurrent(kAddress, kPage));
    }
  }

  // Kept from call to call, so the first store of the next call changes the byte too; wrapping at
  // 256 does no harm, as neighbouring values still differ.
  uint8_t value_ = 0;
};

TEST_F(GuestMemoryTest, RequestedRangesReadBackAndOnlyChangedPagesAreUploadedAgain) {
  constexpr uint32_t kAcross4MiB = 0x380000, kLong = 0x100000;
  // The ranges are a partial page at the very start, 1 MiB across the 4 MiB line at 0x400000, and
  // the last page, which ends at 0x20000000.
  for (const auto& [address, size] :
       {std::pair(0u, 100u), {kAcross4MiB, kLong}, {0x1FFFF000, kPage}}) {
    std::iota(qor::guest::PhysicalHost(*memory_, address),
              qor::guest::PhysicalHost(*memory_, address) + size, 0);
    // The fill above goes through the host pointer, not through the watched window; a Store in
    // each page makes the change known.
    for (uint32_t page = 0; page * kPage < size; ++page) Store(address + page * kPage, page + 1);
    EXPECT_TRUE(RequestMakesCurrent(address, size)) << address;
  }
  EXPECT_FALSE(guest_memory_->RequestRange(0x1FFFF000, kPage + 1));

  // Found current twice, the range is known to be; a write on another thread must still count.
  TakeUploadedBytes();
  for (int request = 0; request < 2; ++request) {
    EXPECT_TRUE(RequestMakesCurrent(kAcross4MiB, kLong));
  }
  EXPECT_EQ(TakeUploadedBytes(), 0u);
  std::jthread([&] { Store(0x400123, 0xEE); }).join();
  EXPECT_TRUE(RequestMakesCurrent(kAcross4MiB, kLong));
  const GuestMemory::UploadStatistics statistics = guest_memory_->TakeUploadStatistics();
  EXPECT_EQ(statistics.bytes_uploaded, kPage);
  // One store at 0x400123 puts a group of 64 pages in doubt; their bytes are checked, and 63 of
  // them turn out to be the same.
  EXPECT_EQ(statistics.bytes_unchanged, 63 * kPage);
}

// More pages than one piece of staging memory holds, copied and hashed by the check threads, are
// one upload, copied on from where they were staged. Written again, each with the same bytes but
// two on either side of a piece's end, those two alone are uploaded, as one write. At once and
// recorded alike.
TEST_F(GuestMemoryTest, ARunAcrossStagingPiecesIsOneWrite) {
  constexpr uint32_t kPages = 1280, kFirst = 0x2000000;
  constexpr uint32_t kPiecePages = gpu::Context::kMostStagedBytes / kPage;
  const test::ScopedFlag threads("kestrane_memory_check_threads", "2");
  StartGuestMemory();
  for (const bool threaded : {false, true}) {
    queue().SetThreaded(threaded);
    // The remainder fits a byte, and adding `threaded` gives each page another value in the second
    // round, so the first request of that round has to upload them all again.
    const auto value = [&](uint32_t page) { return (page + threaded) % 251; };
    for (uint32_t page = 0; page < kPages; ++page) Store(kFirst + page * kPage, value(page), kPage);
    guest_memory_->TransitionBuffer();
    guest_memory_->TakeUploadStatistics();
    EXPECT_TRUE(RequestMakesCurrent(kFirst, kPages * kPage)) << threaded;
    GuestMemory::UploadStatistics statistics = guest_memory_->TakeUploadStatistics();
    EXPECT_EQ(statistics.uploads, 1u) << threaded;
    EXPECT_EQ(statistics.bytes_uploaded, kPages * kPage) << threaded;

    // Writes the value that is already there: the pages count as written, but a look at their
    // bytes finds no change.
    for (uint32_t page = 0; page < kPages; ++page) Store(kFirst + page * kPage, value(page));
    for (const uint32_t page : {kPiecePages - 1, kPiecePages})
      Store(kFirst + page * kPage + 100, 0xEE);
    guest_memory_->TransitionBuffer();
    EXPECT_TRUE(RequestMakesCurrent(kFirst, kPages * kPage)) << threaded;
    statistics = guest_memory_->TakeUploadStatistics();
    EXPECT_EQ(statistics.uploads, 1u) << threaded;
    EXPECT_EQ(statistics.writes_without_barrier, 0u) << threaded;
    EXPECT_EQ(statistics.bytes_uploaded, 2 * kPage) << threaded;
    EXPECT_EQ(statistics.bytes_unchanged, (kPages - 2) * kPage) << threaded;
  }
  EXPECT_FALSE(log_.Contains("given back"));
}

TEST_F(GuestMemoryTest, APageRewrittenEveryFrameIsUnwatchedUntilItSettles) {
  for (const char* compare_with_copy : {"false", "true"}) {
    SCOPED_TRACE(compare_with_copy);
    const test::ScopedFlag flag("kestrane_compare_unwatched", compare_with_copy);
    StartGuestMemory();
    // The eighth rewrite is the one that takes the watch off, so seven must still leave it on.
    RewriteForFrames(7);
    EXPECT_EQ(guest_memory_->unwatched_pages(), 0u);
    RewriteForFrames(1);
    EXPECT_EQ(guest_memory_->unwatched_pages(), 1u);
    // The CPU side copy takes memory only if the option to compare with it is on.
    EXPECT_EQ(guest_memory_->committed_copy_bytes() != 0, compare_with_copy[0] == 't');
    TakeFaults();
    RewriteForFrames(3);
    EXPECT_EQ(TakeFaults(), 0u);

    TakeUploadedBytes();
    // Without a watch, a request has to compare the page to learn that it is unchanged. After 120
    // quiet frames, two seconds at this clock, the watch returns, and the next store faults once
    // more.
    for (int frame = 1; frame <= 121; ++frame) {
      NextFrame();
      guest_memory_->RequestRange(kAddress, kPage);
      ASSERT_EQ(guest_memory_->unwatched_pages(), frame < 120 ? 1u : 0u) << frame;
      if (frame == 120) {
        EXPECT_EQ(TakeUploadedBytes(), 0u);
      }
    }
    RewriteForFrames(1);
    EXPECT_EQ(TakeFaults(), 1u);
  }
}

TEST_F(GuestMemoryTest, TheOptionOrATextureWatchesAPageAgain) {
  RewriteForFrames(8);
  {
    // This flag is obeyed without a new GuestMemory: turning it off brings back the watch of a
    // page that had already lost it.
    const test::ScopedFlag flag("kestrane_unwatch_rewritten", "false");
    RewriteForFrames(10);
    EXPECT_EQ(guest_memory_->unwatched_pages(), 0u);
  }
  RewriteForFrames(8);
  bool fired = false;
  guest_memory_->AddRangeWatch(
      kAddress, 4,
      [](const auto&, void* fired, void*, uint64_t, bool) { *static_cast<bool*>(fired) = true; },
      &fired, nullptr, 0);
  {
    // Marks the requests made during its lifetime as a texture's; the block ends it before the
    // later, ordinary requests.
    const GuestMemory::TextureRequest texture_request(*guest_memory_);
    RewriteForFrames(1);
  }
  EXPECT_TRUE(fired);
  // After a texture's request the page has to wait: 23 rewrites leave it watched and the 24th does
  // not, against 8 for a page without one.
  RewriteForFrames(16 + 7);
  EXPECT_EQ(guest_memory_->unwatched_pages(), 0u);
  RewriteForFrames(1);
  EXPECT_EQ(guest_memory_->unwatched_pages(), 1u);
}

TEST_F(GuestMemoryTest, ABatchComparesAnUnwatchedPageOnce) {
  RewriteForFrames(8);
  guest_memory_->TakeUploadStatistics();
  guest_memory_->BeginBatch();
  for (int draw = 0; draw < 3; ++draw) guest_memory_->RequestRange(kAddress, 16);
  guest_memory_->EndBatch();
  guest_memory_->RequestRange(kAddress, 16);
  // The three requests in the batch share one comparison and the one after it makes another. Whole
  // pages are compared, though 16 bytes were asked for.
  EXPECT_EQ(guest_memory_->TakeUploadStatistics().bytes_compared, 2 * kPage);
}

TEST_F(GuestMemoryTest, OverlappingUploadsLandInOrderAndOnlyTheyGetABarrier) {
  for (const bool threaded : {false, true}) {
    queue().SetThreaded(threaded);
    guest_memory_->TransitionBuffer();
    guest_memory_->TakeUploadStatistics();
    // The third write covers bytes 2 to 5 and so overlaps the first, which covers 0 to 3; the
    // second is a page away.
    for (const auto& [offset, value] : {std::pair(0u, 1), {kPage, 2}, {2, 3}}) {
      const Bytes captured(4, value + threaded);
      EXPECT_TRUE(guest_memory_->UploadCaptured(kAddress + offset, captured.data(), 4));
    }
    const uint8_t a = 1 + threaded, b = 3 + threaded;
    EXPECT_EQ(InBuffer(kAddress, 6), (Bytes{a, a, b, b, b, b}));
    // This is the write at kPage. The first one after TransitionBuffer is not counted, and the
    // third has to wait for the bytes it overlaps.
    EXPECT_EQ(guest_memory_->TakeUploadStatistics().writes_without_barrier, 1u);
    // The captured bytes were never in guest memory, so a request must replace them with what is
    // there.
    EXPECT_TRUE(RequestMakesCurrent(kAddress, 2 * kPage));
  }
  const Bytes zeros(4);
  // False means that nothing was uploaded: here the buffer already holds these zeros, and below
  // the range ends two bytes past guest memory.
  EXPECT_FALSE(guest_memory_->UploadCaptured(kAddress, zeros.data(), 4));
  EXPECT_FALSE(guest_memory_->UploadCaptured(0x1FFFFFFE, "abcd", 4));
}

TEST_F(GuestMemoryTest, NoStoreIsLostToAConcurrentRequest) {
  constexpr uint32_t kPages = 100;
  const test::ScopedFlag threads("kestrane_memory_check_threads", "2");
  StartGuestMemory();
  for (int round = 0; round < 10; ++round) {
    // Declared before the thread, so it is destroyed after the thread has been joined, also when
    // the ASSERT leaves the loop early.
    std::atomic<bool> done = false;
    std::jthread guest([&] {
      // 37 and 100 have no common factor, so each 100 steps touch every page once, in a scattered
      // order; adding `i` picks a new byte each time.
      for (uint32_t i = 0; i < 3 * kPages; ++i)
        Store(kAddress + i * 37 % kPages * kPage + i, round + 1);
      done = true;
    });
    while (!done) guest_memory_->RequestRange(kAddress, kPages * kPage);
    // All stores are finished once `done` is seen, so this request must pick up any that the
    // concurrent ones missed.
    ASSERT_TRUE(RequestMakesCurrent(kAddress, kPages * kPage));
  }
}

TEST_F(GuestMemoryTest, StartsTheThreadsThatTheOptionsAskFor) {
  const test::ScopedFlag threads("kestrane_memory_check_threads", "12");
  StartGuestMemory();
  EXPECT_TRUE(log_.Contains("guest memory: 8 threads check the pages"));
  EXPECT_FALSE(log_.Contains("(D108)"));
  const test::ScopedFlag map_ahead("kestrane_map_guest_memory", "true");
  StartGuestMemory();
  // Destroyed before the log is read, so that the line about mapping has been written by then.
  guest_memory_.reset();
  EXPECT_TRUE(log_.Contains("(0 pages without access) (D108)"));

  // With -1 the hardware decides: no check threads below 8 hardware threads, and no more than 3
  // even with 64.
  for (const auto& [hardware, count] : {std::pair(1, 0u), {7, 0}, {8, 1}, {12, 2}, {64, 3}}) {
    EXPECT_EQ(MemoryCheckPool::ThreadCountFor(-1, hardware), count);
  }
}

TEST(MapAhead, CountsPagesWithoutAccess) {
  constexpr size_t kPages = 48;
  auto memory = platform::ReservedMemory::Create(kPages * kPage);
  // 30 of the 48 reserved pages become accessible, which leaves the 18 that the log must name.
  ASSERT_FALSE(memory->Commit(0, 30 * kPage));
  const test::CapturedLog log;
  const std::jthread thread = MapAhead({memory->base(), kPages * kPage});
  EXPECT_TRUE(test::Eventually([&] { return log.Contains("(18 pages without access)"); }))
      << log.Text();
}

TEST(MemoryCheckPool, RunsEveryItemOnce) {
  MemoryCheckPool pool(3);
  std::vector<int> runs(50);
  for (int job = 0; job < 500; ++job) {
    // The counters are plain ints: this holds only if no index goes to two threads and ParallelFor
    // returns after the last item is done.
    pool.ParallelFor(50, 8, [&](uint32_t begin, uint32_t end) {
      for (uint32_t i = begin; i < end; ++i) ++runs.at(i);
    });
  }
  EXPECT_EQ(runs, std::vector<int>(50, 500));
}

TEST(WatchPolicy, TheWindowsFollowTheFrameRateButNotPauses) {
  using namespace std::chrono_literals;
  WatchPolicy policy;
  WatchPolicy::TimePoint now;
  for (int frame = 0; frame < 1000; ++frame) policy.BeginFrame(now += 8333us, true);
  policy.BeginFrame(now += 250ms, true);
  // At 120 frames per second the windows are 32 and 240 frames; the single pause of 250 ms must
  // not shrink them.
  EXPECT_EQ(std::pair(policy.rewrite_window(), policy.stable_window()), std::pair(32u, 240u));

  for (int request = 0; request < 7; ++request) policy.NoteRequest(1, false);
  // 33 frames are one more than the rewrite window of 32, so the next request is the first of a
  // new count and not the eighth.
  for (int frame = 0; frame < 33; ++frame) policy.BeginFrame(now += 8333us, true);
  policy.NoteRequest(1, false);
  EXPECT_EQ(policy.state(1), PageState::kWatched) << "the gap starts the count again";
}

}  // namespace
}  // namespace kestrane
