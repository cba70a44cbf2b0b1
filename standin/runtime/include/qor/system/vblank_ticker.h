// The console's vertical blank: a thread that ticks at the flag video_mode_refresh_rate (24 to
// 1000 Hz), or at 1000 Hz while the flag vsync is off. It runs from the title's launch.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "qor/export.h"

namespace qor::system {

class QOR_API VblankTicker {
 public:
  ~VblankTicker() { Join(); }

  void Start();
  // Ends the ticks and every wait for one, without waiting for the thread.
  void Stop();
  // Stops, and waits for the thread.
  void Join();

  // Runs on the ticker's thread at each tick, before the count rises. Once this returns, the
  // previous callback is no longer running.
  void SetCallback(std::function<void()> callback);

  uint64_t count() const;
  // False when the ticker was stopped first.
  bool WaitForCount(uint64_t count);

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable ticked_;
  uint64_t count_ = 0;
  bool stopped_ = false;
  std::mutex callback_mutex_;
  std::function<void()> callback_;
  std::thread thread_;
};

}  // namespace qor::system
