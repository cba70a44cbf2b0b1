#include "launcher/disc/install_flow.h"

#include <cmath>
#include <utility>

namespace launcher {

using namespace std::chrono_literals;

void SpeedEstimate::Sample(Clock::time_point now, uint64_t bytes_done) {
  constexpr auto kInterval = 500ms;
  constexpr double kNewSampleWeight = 0.3;
  if (sample_time_) {
    const std::chrono::duration<double> elapsed = now - *sample_time_;
    if (elapsed < kInterval) return;
    const double rate = (bytes_done - sample_bytes_) / elapsed.count();
    bytes_per_second_ =
        bytes_per_second_ > 0 ? std::lerp(bytes_per_second_, rate, kNewSampleWeight) : rate;
  }
  sample_time_ = now;
  sample_bytes_ = bytes_done;
}

std::optional<int64_t> SpeedEstimate::SecondsLeft(uint64_t bytes_done, uint64_t bytes_total) const {
  if (bytes_per_second_ <= 1 || bytes_done >= bytes_total) return std::nullopt;
  return std::llround((bytes_total - bytes_done) / bytes_per_second_);
}

void InstallFlow::GoTo(InstallStep step) {
  step_ = step;
  focus_request_ = true;
}

bool InstallFlow::TakeFocusRequest() {
  return std::exchange(focus_request_, false);
}

void InstallFlow::Poll() {
  if (IsChecking() && check_task_.wait_for(0s) == std::future_status::ready) {
    check_ = check_task_.get();
    focus_request_ = true;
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
  check_.reset();
  chosen_path_ = utf8_path;
  check_task_ = std::async(std::launch::async, CheckIso, platform::PathFromUtf8(utf8_path));
}

void InstallFlow::StartExtraction(const platform::Path& target, uint64_t free_bytes) {
  constexpr uint64_t kMarginBytes = 64 << 20;
  const uint64_t needed = check_->listing.total_bytes + kMarginBytes;
  if (free_bytes != 0 && free_bytes < needed) {
    shortage_ = SpaceShortage{needed, free_bytes};
    return;
  }
  shortage_.reset();
  speed_ = {};
  extraction_.Start(check_->image_path, check_->listing, target);
  GoTo(InstallStep::kInstallation);
}

void InstallFlow::CancelExtraction() {
  extraction_.Cancel();
  GoTo(InstallStep::kIsoFile);
}

}  // namespace launcher
