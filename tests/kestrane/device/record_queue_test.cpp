/*
 * Runs operations through the device's record queue and checks when, in what order and on which
 * thread they execute. Operations append numbers to a shared vector, so its contents are the order
 * of execution. The tests go from immediate and delayed running on the calling thread to a record
 * thread that is handed batches, with limits on batch size and on how many batches may wait. With
 * the thread on, the vector has no lock: a test reads it after Flush or after turning the thread
 * off.
 */
#include "kestrane/src/device/record_queue.h"

#include <gmock/gmock.h>

#include <future>
#include <numeric>

#include "tests/support/gpu/gpu_test.h"
#include "tests/support/wait.h"

namespace kestrane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class RecordQueueTest : public test::GpuTest {
 protected:
  void Note(int number) {
    queue().Run([this, number](gpu::Context&) { ran_.push_back(number); });
  }

  std::vector<int> ran_;
};

TEST_F(RecordQueueTest, RunsAtOnceUnlessDelayedAndThenEverySoManyCommands) {
  Note(1);
  EXPECT_THAT(ran_, ElementsAre(1));

  queue().SetDelay(2);
  // The batch waits for the second EndCommand. Note(3) is added behind the running operation and
  // the nested Flush does not run it early, so 2 comes before 3.
  queue().Run([this](gpu::Context&) {
    Note(3);  // Joins the batch that is running.
    queue().Flush();
    ran_.push_back(2);
  });
  queue().EndCommand();
  EXPECT_THAT(ran_, ElementsAre(1));
  queue().EndCommand();
  EXPECT_THAT(ran_, ElementsAre(1, 2, 3));

  Note(4);
  {
    const RecordQueue::DirectSection outer(queue());
    { const RecordQueue::DirectSection inner(queue()); }
    Note(5);
    EXPECT_THAT(ran_, ElementsAre(1, 2, 3, 4, 5));
  }
  Note(6);
  EXPECT_EQ(ran_.size(), 5);
  CreateDevice();
  EXPECT_EQ(ran_.size(), 6) << "a device runs what is left before it goes";
}

TEST_F(RecordQueueTest, CopiesStayApartUntilTheyHaveBeenUsedAndCapturesAreDestroyed) {
  queue().SetDelay(1);
  const auto captured = std::make_shared<int>();
  for (const size_t size : {3, 700 << 10, 700 << 10, 3 << 20, 5}) {
    const auto fill = static_cast<uint8_t>(size);
    // The source vector dies at the end of this statement, so the queue must have taken the bytes
    // by then. Alignment has to hold after the odd size of 3 as well.
    const auto* copy = static_cast<uint8_t*>(queue().Copy(std::vector(size, fill).data(), size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 16, 0);
    queue().Run([=, this, held = captured](gpu::Context&) {
      ran_.push_back(std::count(copy, copy + size, fill) == static_cast<ptrdiff_t>(size));
    });
  }
  queue().Flush();
  EXPECT_THAT(ran_, ElementsAre(true, true, true, true, true));
  // The closures held five more references; the count of one shows that they were destroyed after
  // running.
  EXPECT_EQ(captured.use_count(), 1);
}

TEST_F(RecordQueueTest, TheThreadGetsABatchAt32CommandsOr384Operations) {
  queue().SetThreaded(true);
  queue().SetThreaded(true);
  // Nothing is queued, so this adds no batch to the count of 0 expected below.
  queue().Submit();
  int next = 0;
  const auto batches_after = [&](int commands, int operations_each) {
    for (int command = 0; command < commands; ++command) {
      for (int i = 0; i < operations_each; ++i) Note(next++);
      queue().EndCommand();
    }
    return queue().TakeStats().batches_submitted;
  };
  // TakeStats starts the count afresh. Command 32 completes the first batch; then 383 operations
  // in one command stay queued until one more makes 384.
  EXPECT_EQ(batches_after(31, 1), 0);
  EXPECT_EQ(batches_after(1, 1), 1);
  EXPECT_EQ(batches_after(1, 383), 0);
  EXPECT_EQ(batches_after(1, 1), 1);

  queue().Run([&](gpu::Context&) {
    EXPECT_TRUE(RecordQueue::OnRecordThread());
    queue().Flush();  // Would wait for itself.
    Note(next);
  });
  // Also runs what is still queued: the numbers 0 to 415 from the loops and the nested 416.
  queue().SetThreaded(false);
  std::vector<int> in_order(next + 1);
  std::iota(in_order.begin(), in_order.end(), 0);
  EXPECT_EQ(ran_, in_order);
  EXPECT_EQ(queue().ThreadCycles(), 0);
}

TEST_F(RecordQueueTest, TheProducerWaitsOnceSixBatchesAreQueued) {
  queue().SetThreaded(true);
  std::promise<void> started;
  queue().Run([&](gpu::Context&) {
    started.set_value();
    // Keeps the record thread busy until the producer has stalled, so none of the numbered batches
    // can start before that.
    EXPECT_TRUE(test::Eventually([&] { return queue().TakeStats().producer_stalls == 1; }));
    EXPECT_THAT(ran_, IsEmpty());
  });
  queue().Submit();
  // From here the first batch is running and no longer queued. Batches 1 to 6 can wait behind it,
  // and submitting the seventh stalls.
  started.get_future().wait();

  for (int batch = 1; batch <= 7; ++batch) {
    Note(batch);
    queue().Submit();
  }
  queue().Flush();
  EXPECT_THAT(ran_, ElementsAre(1, 2, 3, 4, 5, 6, 7));
}

}  // namespace
}  // namespace kestrane
