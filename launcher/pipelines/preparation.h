// One run of the game program in its pipeline preparation mode, hidden and on a worker thread,
// with its progress read from the file that the game replaces as it goes. Every outcome lets the
// game start afterwards: preparing only spares it compiling while it plays.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace launcher {

struct PipelinePreparationStatus {
  enum class State { kIdle, kRunning, kCompiled, kFailed, kSkipped };

  State state = State::kIdle;
  uint64_t done = 0;  // Of the last progress line read.
  uint64_t total = 0;
  std::string text;  // After a run: the last line's text, or why the game did not start.
};

// A progress line: "<stage> <done> <total>[ <text>]".
struct ProgressLine {
  std::string stage;
  std::optional<uint64_t> done;  // Both or neither.
  std::optional<uint64_t> total;
  std::string text;
};
ProgressLine ParseProgressLine(std::string_view line);

class PipelinePreparation {
 public:
  static constexpr std::chrono::seconds kTimeLimit{900};
  static constexpr std::chrono::milliseconds kPollInterval{100};
  // After the game program is stopped: the preparation ends then, gone or not.
  static constexpr std::chrono::seconds kLongestKillWait{5};

  PipelinePreparation() = default;
  PipelinePreparation(const PipelinePreparation&) = delete;
  PipelinePreparation& operator=(const PipelinePreparation&) = delete;
  // Ends a running preparation and the game program with it.
  ~PipelinePreparation();

  // Runs the game of `game_folder` with `arguments` (as FilterLauncherArguments gives them) and the
  // preparation option; waits for an earlier run to end first.
  void Start(const platform::Path& game_folder, std::string arguments);
  PipelinePreparationStatus Status() const;
  // Ends the game program at the next poll.
  void Skip();
  // Back to idle after a run.
  void Acknowledge();

 private:
  void CompilePipelinesThroughGame(platform::Path game_folder, std::string arguments);
  // The outcome and its text. The progress file is gone when it returns.
  std::pair<PipelinePreparationStatus::State, std::string> RunGame(
      const platform::Path& game_folder, std::string arguments,
      std::chrono::steady_clock::time_point start);
  void Store(uint64_t done, uint64_t total);
  bool SkipAsked() const;

  mutable std::mutex mutex_;
  PipelinePreparationStatus status_;
  bool skip_ = false;
  std::thread worker_;
};

}  // namespace launcher
