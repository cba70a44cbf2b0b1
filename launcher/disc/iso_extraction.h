#pragma once

// Copies every file of a disc image into the game data folder. Each file appears whole or not at
// all, and default.xex appears last, since its presence is what marks the game as installed. A run
// that fails or is cancelled takes away what it added and keeps what was there before.

#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "launcher/disc/xdvdfs.h"
#include "platform/paths.h"

namespace launcher {

struct IsoExtractionStatus {
  enum class State { kIdle, kRunning, kDone, kFailed, kCancelled };

  State state = State::kIdle;
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;
  std::string current_file;  // As the listing has it; empty once done.
  // After kFailed: the system's reason, and the path of the image or of the file being written.
  std::string error_message;
  std::string error_subject;
};

// Extracts on the calling thread, which leaves the flushes to a few threads of its own, and returns
// the final status. `on_progress` hears, on the calling thread, of each file as it is begun and of
// each piece written.
IsoExtractionStatus ExtractIsoWorker(
    const platform::Path& image, XdvdfsListing listing, const platform::Path& target,
    std::stop_token stop, const std::function<void(const IsoExtractionStatus&)>& on_progress);

// ExtractIsoWorker on its own thread, driven from the UI thread. Destroying it cancels the run.
class IsoExtraction {
 public:
  // Cancels a run that is still going.
  void Start(const platform::Path& image, const XdvdfsListing& listing,
             const platform::Path& target);
  // Returns once the run has ended and cleaned up.
  void Cancel();

  IsoExtractionStatus Status() const;

 private:
  void Publish(const IsoExtractionStatus& status);

  mutable std::mutex mutex_;
  IsoExtractionStatus status_;
  std::jthread worker_;  // Last, so that it is joined before the rest goes.
};

}  // namespace launcher
