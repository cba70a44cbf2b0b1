/*
 * Moves the player through the install steps and runs the disc check and the extraction in the
 * background. PollInstall, called each frame, collects the check's result and feeds the
 * extraction's progress to the speed estimate. A valid check supplies the image path and listing
 * that StartExtraction needs.
 */
#include "launcher/disc/install_flow.h"

#include <cmath>
#include <utility>

namespace launcher {

using namespace std::chrono_literals;

void SpeedEstimate::Sample(Clock::time_point now, uint64_t bytes_done) {
  constexpr auto kInterval = 500ms;
  constexpr double kNewSampleWeight = 0.3;
  if (speed_sample_time_) {
    const std::chrono::duration<double> elapsed = now - *speed_sample_time_;
    // The old sample stays, so short frames add up to a full interval.
    if (elapsed < kInterval) return;
    const double rate = (bytes_done - speed_sample_bytes_) / elapsed.count();
    extraction_speed_ =
        extraction_speed_ > 0 ? std::lerp(extraction_speed_, rate, kNewSampleWeight) : rate;
  }
  speed_sample_time_ = now;
  speed_sample_bytes_ = bytes_done;
}

std::optional<int64_t> SpeedEstimate::SecondsLeft(uint64_t bytes_done, uint64_t bytes_total) const {
  // Also prevents a division by zero and an unsigned wrap below.
  if (extraction_speed_ <= 1 || bytes_done >= bytes_total) return std::nullopt;
  return std::llround((bytes_total - bytes_done) / extraction_speed_);
}

void InstallFlow::GoTo(InstallStep step) {
  step_ = step;
  install_focus_request_ = true;
}

bool InstallFlow::TakeFocusRequest() {
  return std::exchange(install_focus_request_, false);
}

void InstallFlow::PollInstall() {
  if (IsChecking() && iso_check_task_.wait_for(0s) == std::future_status::ready) {
    // get() leaves the future invalid, which ends IsChecking().
    iso_check_ = iso_check_task_.get();
    install_focus_request_ = true;
  }
  const IsoExtractionStatus status = extraction_.Status();
  if (status.state == IsoExtractionStatus::State::kRunning) {
    speed_.Sample(SpeedEstimate::Clock::now(), status.bytes_done);
  }
}

bool InstallFlow::IsBusy() const {
  return IsChecking() || extraction_.Status().state == IsoExtractionStatus::State::kRunning;
}

void InstallFlow::StartIsoCheck(const std::string& utf8_path) {
  if (step_ != InstallStep::kIsoFile || IsChecking()) return;
  shortage_.reset();
  iso_check_.reset();
  iso_choice_text_ = utf8_path;
  // Without launch::async the task could be deferred, and PollInstall would never see it ready.
  iso_check_task_ = std::async(std::launch::async, CheckIso, platform::PathFromUtf8(utf8_path));
}

void InstallFlow::StartExtraction(const platform::Path& target, uint64_t free_bytes) {
  constexpr uint64_t kMarginBytes = 64 << 20;
  const uint64_t needed = iso_check_->listing.total_bytes + kMarginBytes;
  // A 7000 MiB listing needs 7064 MiB.
  if (free_bytes != 0 && free_bytes < needed) {
    shortage_ = SpaceShortage{needed, free_bytes};
    return;
  }
  shortage_.reset();
  // The new run counts from 0 again, and a kept sample would make the byte difference wrap.
  speed_ = {};
  extraction_.Start(iso_check_->image_path, iso_check_->listing, target);
  GoTo(InstallStep::kInstallation);
}

void InstallFlow::CancelExtraction() {
  extraction_.Cancel();
  GoTo(InstallStep::kIsoFile);
}

}  // namespace launcher
