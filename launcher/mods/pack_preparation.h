// Makes the files of one patch pack on a thread of its own: plans which patches must be made,
// removes what an interrupted run left, applies each patch into the pack's files folder and
// records every result and every mismatch in its "prepared.txt". Driven from the UI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"

namespace launcher {

struct PreparedState;

struct ModPackPreparationStatus {
  enum State : int32_t { kIdle, kRunning, kDone, kFailed, kCancelled };
  enum Failure : int32_t {
    kOther = 0,
    kGameFileDiffers = 2,
    kBrokenPack = 4,
    kPatchesUnreadable = 5,
  };

  int32_t state = kIdle;
  std::string pack;          // The pack's folder name.
  uint64_t files_done = 0;   // During a patch, its index in the plan.
  uint64_t files_total = 0;  // Patches in the plan.
  std::string current;       // Relative path of the patch being made; the last one stays.
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;  // Each planned patch's base size plus result size.
  double seconds = 0;        // The whole run's, once it ended.
  int32_t failure = kOther;  // With kFailed.
  std::string subject;       // What failed: a relative path, "patches", or nothing.
  std::string message;       // English; with kFailed only.
};

class ModPackPreparation {
 public:
  ModPackPreparation() = default;
  ModPackPreparation(const ModPackPreparation&) = delete;
  ModPackPreparation& operator=(const ModPackPreparation&) = delete;
  // Cancels a run and waits for it.
  ~ModPackPreparation();

  // Stops and joins a run that is still going, then starts one for Mods/<pack_name>. An empty
  // `game_data` fails the run: patches need the game's files.
  void Start(const platform::Path& mods_folder, const platform::Path& game_data,
             const std::string& pack_name);
  // Returns once the worker has ended; gives whether a cancel was already asked for.
  bool Cancel();
  ModPackPreparationStatus Status() const;

 private:
  struct Outcome {
    int32_t state;
    int32_t failure = ModPackPreparationStatus::kOther;
    std::string subject;
    std::string message;
  };
  struct PlannedPatch;

  void Run(const platform::Path& pack, const platform::Path& game_data);
  Outcome Prepare(const platform::Path& pack, const platform::Path& game_data);
  Outcome MakeAll(const platform::Path& pack, const platform::Path& game_data,
                  const std::vector<PlannedPatch>& plan, PreparedState& state);
  void Finish(std::chrono::steady_clock::time_point start, Outcome outcome);

  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  ModPackPreparationStatus status_;
  std::thread worker_;
};

}  // namespace launcher
