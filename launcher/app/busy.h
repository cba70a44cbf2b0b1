// The busy rule. The main loop draws every frame while a reason holds, and otherwise sleeps until
// an event comes: whatever animates or waits for work must be a reason, and nothing else.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace launcher {

// In the order in which the log lists them.
enum class BusyReason {
  kKeyAssignment,
  kWhammyCalibration,
  kFocusRequest,
  kAnimation,
  kPageFocus,
  kControlsFocus,
  kNotice,
  kSettingsRowsMoving,
  kAchievements,
  kProfileGames,
  kGame,
  kHighwayPreview,
  kUpdateCheck,
  kUpdate,
  kDlc,
  kModPacks,
  kMicrophoneMeter,
  kCompilingShaders,
  kGameInputInstaller,
  kInstall,
};

class BusyRule {
 public:
  // A reason may have several conditions; it holds when any does.
  void While(BusyReason reason, std::function<bool()> condition);

  bool Holds() const;
  // The reasons that hold, joined by ", ".
  std::string DescribeBusy() const;

 private:
  std::multimap<BusyReason, std::function<bool()>> conditions_;
};

}  // namespace launcher
