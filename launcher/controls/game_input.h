// Microsoft GameInput, through which Xbox One guitars and drum kits reach Windows. SDL reads their
// buttons; this tells SDL when to, reads the guitars' tilt, and installs GameInput where it is
// missing. For the UI thread.
#pragma once

#include <SDL3/SDL_joystick.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/controls/game_input_api.h"
#include "platform/library.h"
#include "platform/process.h"

namespace launcher {

class GameInput {
 public:
  enum class Status { kAvailable, kMissing, kInstalling };

  // Looks for the library in the system and in `folder`, which may also hold its installer package.
  // Without a `package_installer` program the system has no GameInput, and nothing is tried.
  void ProbeGameInput(platform::Path folder, platform::Path package_installer);
  bool probed() const { return probed_; }
  Status GameInputStatus() const;

  // SDL reads this hint when its gamepad subsystem starts. It is on only while an Xbox One
  // instrument is connected, because it takes Xbox 360 ones away from XInput.
  void SetGameInputRawReports();

  bool GameInputInstallerPresent() const;
  void InstallGameInputRedist();
  // True once, when the installer has ended. ReloadGameInput follows, with SDL's gamepads stopped.
  bool PollGameInputInstaller();
  void ReloadGameInput();
  bool GameInputStillMissing() const { return !client_ && reloaded_; }

  // Holds the devices of the tilt guitars among these open gamepads, and lets the others go.
  void KeepTiltDevices(std::span<const SDL_JoystickID> gamepads);
  std::optional<uint8_t> ReadGameInputTilt(SDL_JoystickID id) const;

 private:
  void Load();
  // Returns what went wrong, or nothing.
  std::optional<std::string> CreateClient();
  std::vector<std::string> CountGameInputInstruments() const;
  game_input::Owned<game_input::Device> FindGameInputDevice(const char* gamepad_path) const;

  platform::Path folder_;
  platform::Path package_installer_;
  bool probed_ = false;
  bool reloaded_ = false;
  std::optional<size_t> logged_instrument_count_;
  std::optional<platform::ChildProcess> installer_;

  // Each needs those above it.
  platform::Library library_;
  game_input::Owned<game_input::Client> client_;
  std::map<SDL_JoystickID, game_input::Owned<game_input::Device>> tilt_devices_;
};

// The launcher's one, probed by StartControllers.
GameInput& TheGameInput();

// The joystick comes from SDL's GameInput driver.
bool IsGameInputJoystick(SDL_JoystickID id);
bool IsGameInputTiltGuitar(SDL_JoystickID id);

}  // namespace launcher
