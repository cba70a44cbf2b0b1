#pragma once

// The updater: installs a release's archive over the installation in the launcher's folder while
// the launcher runs. It downloads into the folder's "update" staging folder, checks the SHA-256,
// extracts, moves each file into place with the previous one set aside, and puts everything back
// when a move fails. The App owns one; the Updates page starts it, and state kInstalled tells the
// App to restart into the new launcher.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "launcher/updates/release_check.h"
#include "platform/paths.h"

namespace launcher {

enum class UpdateState {
  kIdle = 0,
  kDownloading = 1,  // Also while the staging folder is made.
  kVerifying = 2,
  kInstalling = 3,
  kInstalled = 4,  // The launcher must restart.
  kFailed = 5,
  kCancelled = 6,  // During the download.
};

enum class UpdateFailure {
  kOther = 0,  // The message is the text to show.
  kNoChecksum = 1,
  kChecksumMismatch = 2,
  kFileInUse = 3,  // The detail names the file, relative to the launcher's folder.
  // What a run that could not finish left stops every run until it is dealt with. The detail
  // names the list, or the file, relative to the launcher's folder.
  kEarlierListUnreadable = 4,
  kEarlierFileNotBack = 5,
};

struct UpdateStatus {
  UpdateState state = UpdateState::kIdle;
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;  // The listing's size, until the server announces its own.
  std::string message;       // English; for kFailed.
  UpdateFailure code = UpdateFailure::kOther;
  std::string detail;
};

inline constexpr std::string_view kStagingFolder = "update";
inline constexpr std::string_view kLeftoversFile = "update-leftovers.txt";

class Update {
 public:
  Update() = default;
  Update(const Update&) = delete;
  Update& operator=(const Update&) = delete;
  // Stops a download; waits for verifying and installing, which always run to their end.
  ~Update();

  // On the UI thread. Stops a run still under way, as the destructor does, and starts anew.
  void Start(const Release& release, const platform::Path& launcher_folder);
  // A copy, under the lock.
  UpdateStatus Status() const;
  // The state alone: busy from kDownloading to kInstalled.
  bool Busy() const;

 private:
  void Stop();
  void Run(Release release, platform::Path folder);
  void SetState(UpdateState state);
  void Fail(std::string message, UpdateFailure code = UpdateFailure::kOther,
            std::string detail = {});
  void SetProgress(uint64_t done, uint64_t total);

  std::thread worker_;
  std::atomic<bool> cancel_ = false;
  mutable std::mutex mutex_;
  UpdateStatus status_;
};

// At every launcher start, before any update: puts back the files that a run ended by a crash was
// moving into place, clears its staging folder, and deletes the set-aside files that were still in
// use when an update ended. A line of their list that names anything else is dropped and logged.
void UpdateLeftovers(const platform::Path& launcher_folder);

// A path inside an archive or the leftovers list that stays inside the folder, and whose every
// component Windows takes as an ordinary name.
bool IsSafeRelativePath(std::string_view path);

// The 64 lower-case hexadecimal digits of the file's SHA-256, or empty when it cannot be read.
std::string FileSha256(const platform::Path& path);

}  // namespace launcher
