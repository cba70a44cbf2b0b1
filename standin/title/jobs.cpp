/*
 * Runs queued functions on worker threads and on the thread that waits for them. Queue adds a job
 * to the shared deque and calls the guest function kWakeWorkers; WorkerLoop and WaitForJobs both
 * take jobs through RunOneJob. A word in guest memory tells whether any job is unfinished, and
 * WaitForJobs and Busy go by that word alone, without the lock.
 */
#include "standin/title/jobs.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "qor/system/kernel_state.h"
#include "standin/title/guest_frame.h"
#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"

namespace sample {
namespace {

using qor::system::kernel_state;

constexpr uint32_t kReturnToJobs = 0x822BA900;

constexpr uint32_t kJobEventHandle = 0x82A8D574;
// A structure that points to a word which is not 0 while there are unfinished jobs.
constexpr uint32_t kJobState = 0x82A8D580, kStateWordPointer = 20, kBusyWord = 0x82A8D5A0;

const auto job_event = std::make_shared<qor::system::XEvent>(/*manual_reset=*/true);
std::atomic<bool> quit = false;
std::mutex queue_mutex;  // Guards the two below.
std::deque<std::function<void()>> queue;
// Counts a job from Queue until it has returned, so it can be above 0 while the deque is empty.
int unfinished = 0;

std::atomic_ref<uint32_t> BusyWord() {
  return std::atomic_ref(
      *reinterpret_cast<uint32_t*>(kernel_state()->memory()->TranslateVirtual(kBusyWord)));
}

bool RunOneJob() {
  std::unique_lock lock(queue_mutex);
  if (queue.empty()) return false;
  const std::function<void()> job = std::move(queue.front());
  queue.pop_front();
  // The lock is let go while the job runs, so that other threads can queue and take jobs
  // meanwhile.
  lock.unlock();
  job();
  lock.lock();
  BusyWord() = --unfinished > 0;
  return true;
}

}  // namespace

void WorkerLoop(PPCContext& /*context*/, uint8_t* /*base*/) {
  while (!quit) {
    if (!RunOneJob()) HalvornJobWaitHook();
  }
}

void WakeWorkers(PPCContext& /*context*/, uint8_t* /*base*/) {
  if (!HalvornJobWakeOneHook()) job_event->Pulse();
}

// The waiting thread lends a hand, so that a frame never waits for a worker to be scheduled.
void WaitForJobs(PPCContext& context, uint8_t* /*base*/) {
  while (BusyWord() != 0) {
    RunOneJob();
    context.r31.u64 = kJobState;
    context.r30.u64 = 0;
    HalvornSpinWaitHook(context.r31, context.r30);
  }
}

Jobs::Jobs(PPCContext& context) : context_(context) {
  const GuestView guest = GuestView(kernel_state()->memory()->virtual_membase());
  guest.Write<uint32_t>(kJobEventHandle, kernel_state()->object_table()->Add(job_event));
  guest.Write<uint32_t>(kJobState + kStateWordPointer, kBusyWord);
  // An earlier Jobs leaves this true, which would end the new workers at once.
  quit = false;
  for (int i = 0; i < kWorkers; ++i) {
    if (auto worker = kernel_state()->CreateThread("Job worker", kWorkerLoop)) {
      workers_.emplace_back(std::move(worker))->Resume(nullptr);
    }
  }
}

Jobs::~Jobs() {
  // Workers stop at quit without a look at the deque, so the jobs must be done first.
  Finish();
  quit = true;
  for (const auto& worker : workers_) worker->Join();
}

void Jobs::Queue(std::function<void()> job) {
  {
    const std::lock_guard lock(queue_mutex);
    queue.push_back(std::move(job));
    BusyWord() = ++unfinished > 0;
  }
  GuestFrame(context_, kernel_state()->memory()->virtual_membase())
      .Call(kWakeWorkers, kReturnToJobs);
}

void Jobs::Finish() {
  GuestFrame(context_, kernel_state()->memory()->virtual_membase())
      .Call(kWaitForJobs, kReturnToJobs);
}

bool Jobs::Busy() {
  return BusyWord() != 0;
}

}  // namespace sample
