// Three job workers that poll for work, as the game's do. Only one Jobs may exist at a time.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "qor/ppc/image_info.h"
#include "qor/system/xobject.h"

namespace sample {

class Jobs {
 public:
  static constexpr int kWorkers = 3;

  // `context` is that of the one thread which queues jobs.
  explicit Jobs(PPCContext& context);
  Jobs(const Jobs&) = delete;
  ~Jobs();

  void Queue(std::function<void()> job);
  // Returns when every queued job is done.
  void Finish();
  // Whether any job is unfinished.
  static bool Busy();

 private:
  PPCContext& context_;
  std::vector<qor::system::object_ref<qor::system::XThread>> workers_;
};

// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kWorkerLoop = 0x82425A18;
inline constexpr uint32_t kWakeWorkers = 0x822BA9C0;
inline constexpr uint32_t kWaitForJobs = 0x822BAD30;
PPCFunc WorkerLoop, WakeWorkers, WaitForJobs;
inline constexpr qor::GuestFunctionEntry kJobRows[] = {
    {kWorkerLoop, WorkerLoop}, {kWakeWorkers, WakeWorkers}, {kWaitForJobs, WaitForJobs}};
inline std::span<const qor::GuestFunctionEntry> JobFunctions() {
  return kJobRows;
}

}  // namespace sample
