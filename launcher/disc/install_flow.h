#pragma once

// The first run, from choosing a disc image to an installed game: which step the player is on, and
// the work that goes on behind the install page. For the UI thread.

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "launcher/disc/iso_check.h"
#include "launcher/disc/iso_extraction.h"

namespace launcher {

enum class InstallStep { kWelcome, kIsoFile, kInstallation, kReady };

// How fast bytes are being written, smoothed over samples at least half a second apart.
class SpeedEstimate {
 public:
  using Clock = std::chrono::steady_clock;

  void Sample(Clock::time_point now, uint64_t bytes_done);
  // Nothing before the second sample, or when nothing is left or moving.
  std::optional<int64_t> SecondsLeft(uint64_t bytes_done, uint64_t bytes_total) const;

 private:
  std::optional<Clock::time_point> speed_sample_time_;
  uint64_t speed_sample_bytes_ = 0;
  double extraction_speed_ = 0;
};

class InstallFlow {
 public:
  struct SpaceShortage {
    uint64_t needed = 0;
    uint64_t free = 0;
  };

  InstallStep step() const { return step_; }
  void GoTo(InstallStep step);

  // True once after each change that gives the page another default button.
  bool TakeFocusRequest();

  // Once a frame: takes a finished check, and measures the extraction.
  void PollInstall();
  bool IsBusy() const;

  // For a chosen or dropped file. Ignored on other steps, and while a check is running.
  void StartIsoCheck(const std::string& utf8_path);
  bool IsChecking() const { return iso_check_task_.valid(); }
  // For closing, which waits for it.
  const std::future<IsoCheck>& iso_check_task() const { return iso_check_task_; }
  const std::string& iso_choice_text() const { return iso_choice_text_; }
  const std::optional<IsoCheck>& iso_check() const { return iso_check_; }
  bool HasValidImage() const {
    return iso_check_ && iso_check_->status == IsoCheck::Status::kValid;
  }

  // Needs a valid image. Goes on to the installation step, unless it finds a shortage. With
  // `free_bytes` unknown, that is 0, it tries anyway.
  void StartExtraction(const platform::Path& target, uint64_t free_bytes);
  const std::optional<SpaceShortage>& shortage() const { return shortage_; }
  // Waits for the worker, and goes back to the image step.
  void CancelExtraction();

  IsoExtractionStatus ExtractionStatus() const { return extraction_.Status(); }
  const SpeedEstimate& speed() const { return speed_; }

 private:
  InstallStep step_ = InstallStep::kWelcome;
  bool install_focus_request_ = true;

  std::string iso_choice_text_;
  std::future<IsoCheck> iso_check_task_;
  std::optional<IsoCheck> iso_check_;

  std::optional<SpaceShortage> shortage_;
  IsoExtraction extraction_;
  SpeedEstimate speed_;
};

}  // namespace launcher
