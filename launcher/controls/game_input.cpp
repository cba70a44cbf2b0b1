/*
 * Loads Microsoft GameInput at run time and keeps one client of it, with which it looks for
 * connected instruments and reads the tilt of guitars. ProbeGameInput and ReloadGameInput both go
 * through Load, which drops the old objects before CreateClient makes new ones.
 * SetGameInputRawReports counts the instruments afresh and passes the answer to SDL as a hint.
 * KeepTiltDevices must have stored a guitar's device before ReadGameInputTilt can answer for it.
 * The installer runs as a process of its own that is polled, and reloading after its end is left
 * to the caller.
 */
#include "launcher/controls/game_input.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_hints.h>
#include <fmt/format.h>

#include <algorithm>

#include "common/strings.h"
#include "launcher/base/log.h"
#include "platform/files.h"

namespace launcher {
namespace {

using namespace game_input;

constexpr const char* kPackageFile = "GameInputRedist.msi";

struct XboxOneInstrument {
  uint16_t vendor;
  uint16_t product;
  // An instrument without this still turns the raw reports on, but no device is held for it.
  bool reports_tilt = false;
};

constexpr XboxOneInstrument kInstruments[] = {
    {0x0738, 0x4161, true}, {0x0738, 0x4164},       {0x0738, 0x4262}, {0x0E6F, 0x0170, true},
    {0x0E6F, 0x0171},       {0x0E6F, 0x0248, true}, {0x1430, 0x0170}, {0x3651, 0x4161, true},
    {0x3958, 0x4161, true}, {0x3958, 0xD300},
};

const XboxOneInstrument* FindInstrument(uint16_t vendor, uint16_t product) {
  for (const XboxOneInstrument& instrument : kInstruments) {
    if (instrument.vendor == vendor && instrument.product == product) return &instrument;
  }
  return nullptr;
}

// `context` is the list of descriptions.
void OnGameInputInstrument(uint64_t, void* context, Device* device, uint64_t, uint32_t status,
                           uint32_t) {
  if (!(status & kDeviceConnected) || !device) return;
  const DeviceInfo* info = nullptr;
  if (device->methods->GetDeviceInfo(device, &info) < 0 || !info) return;
  if (!(info->supported_input & kKindRawDeviceReport)) return;
  if (!FindInstrument(info->vendor_id, info->product_id)) return;

  std::string text = fmt::format("{:04X}:{:04X}", info->vendor_id, info->product_id);
  if (info->display_name) text += fmt::format(" {}", info->display_name);
  // The list is a local of CountGameInputInstruments, which is still inside its registration call
  // when the enumeration runs this.
  static_cast<std::vector<std::string>*>(context)->push_back(std::move(text));
}

// SDL's GameInput driver gives the id, in hexadecimal digits, as a gamepad's path.
std::optional<DeviceId> ParseDeviceId(std::string_view path) {
  DeviceId id;
  // The 32 bytes take 64 digits. A shorter path, the empty one included, is no id, and whatever
  // follows the 64th digit is ignored. A path that begins with "0A1F" gives 0x0A and 0x1F as the
  // first two bytes.
  if (path.size() < 2 * id.size()) return std::nullopt;
  for (size_t i = 0; i < id.size(); ++i) {
    const auto byte = common::ParseInteger<uint8_t>(path.substr(2 * i, 2), /*base=*/16);
    if (!byte) return std::nullopt;
    id[i] = *byte;
  }
  return id;
}

}  // namespace

void GameInput::ProbeGameInput(platform::Path folder, platform::Path package_installer) {
  folder_ = std::move(folder);
  package_installer_ = std::move(package_installer);
  probed_ = true;
  reloaded_ = false;
  logged_instrument_count_.reset();
  Load();
}

void GameInput::ReloadGameInput() {
  reloaded_ = true;
  Load();
}

void GameInput::Load() {
  // The order matters: releasing a device or the client calls code inside the library, so the
  // library has to be unloaded last.
  tilt_devices_.clear();
  client_.reset();
  library_ = {};
  if (package_installer_.empty()) return;

  const std::optional<std::string> failure = CreateClient();
  const char* remedy = "";
  if (failure) {
    library_ = {};
    remedy = GameInputInstallerPresent() ? "; its installer is beside the launcher"
                                         : "; no installer here";
  }
  LogLine("GameInput 3: {} (Xbox One guitars and drum kits such as the PDP Riffmaster){}",
          failure.value_or("on"), remedy);
}

std::optional<std::string> GameInput::CreateClient() {
  // Its top bit makes it negative as a Status, so a library without the export fails the checks
  // below like a refused call, and this code ends up in the log.
  constexpr uint32_t kProcedureNotFound = 0x8007007F;
  const std::string file = platform::LibraryFileName("gameinput");
  library_ = platform::Library::LoadFromSystem(file);
  // The system's copy is preferred, and the one in the folder is tried when that does not load.
  if (!library_ && !folder_.empty()) library_ = platform::Library::Load(folder_ / file);
  if (!library_) return file + " not found";

  auto* create = library_.Find<GameInputCreate>("GameInputCreate");
  Client* created = nullptr;
  game_input::Status code = create ? create(&created) : kProcedureNotFound;
  if (code >= 0 && created) {
    // Releases the older client at the end of this block. QueryInterface gives its result a
    // reference of its own, so client_ stays valid afterwards.
    const Owned<Client> base(created);
    void* client = nullptr;
    code = base->methods->unknown.QueryInterface(created, &kVersion3, &client);
    if (code >= 0) client_.reset(static_cast<Client*>(client));
  }
  if (!client_) {
    return fmt::format("GameInput's API 3 not answered: 0x{:08X}", static_cast<uint32_t>(code));
  }
  client_->methods->SetFocusPolicy(client_.get(), kEnableBackgroundInput);
  return std::nullopt;
}

GameInput::Status GameInput::GameInputStatus() const {
  // A running installer hides whether there is a client, until PollGameInputInstaller notices its
  // end.
  if (installer_) return Status::kInstalling;
  return client_ ? Status::kAvailable : Status::kMissing;
}

void GameInput::SetGameInputRawReports() {
  if (package_installer_.empty()) return;
  const std::vector<std::string> instruments = CountGameInputInstruments();
  SDL_SetHint("SDL_JOYSTICK_GAMEINPUT_RAW", instruments.empty() ? "0" : "1");
  // Logs when the count differs from the last one logged. Counts of 0, 0 and 1 after a probe log
  // the first and the third time, since the probe empties the stored count and an empty one
  // differs even from 0.
  if (std::exchange(logged_instrument_count_, instruments.size()) == instruments.size()) return;
  if (instruments.empty()) {
    WriteLogLine(
        "GameInput's raw reports off: no Xbox One guitar or drum kit connected (Xbox 360 ones stay "
        "XInput's)");
  } else {
    LogLine("GameInput's raw reports on: Xbox One instruments connected ({}: {})",
            instruments.size(), fmt::join(instruments, ", "));
  }
}

std::vector<std::string> GameInput::CountGameInputInstruments() const {
  std::vector<std::string> instruments;
  uint64_t token = 0;
  // Blocking enumeration reports the devices already connected before this call returns, so the
  // list is complete at once. The callback holds the address of that local list, hence the
  // unregistering before the function ends.
  if (client_ && client_->methods->RegisterDeviceCallback(
                     client_.get(), nullptr, kKindRawDeviceReport, kDeviceConnected,
                     kBlockingEnumeration, &instruments, OnGameInputInstrument, &token) >= 0) {
    client_->methods->UnregisterCallback(client_.get(), token);
  }
  return instruments;
}

bool GameInput::GameInputInstallerPresent() const {
  return !package_installer_.empty() && !folder_.empty() &&
         platform::IsFile(folder_ / kPackageFile);
}

void GameInput::InstallGameInputRedist() {
  if (installer_ || !GameInputInstallerPresent()) return;
  // The installer does not die with the launcher, so closing the launcher does not cut an
  // installation short.
  auto process = platform::ChildProcess::Start(
      {.program = package_installer_,
       .arguments = {"/i", platform::Utf8FromPath(folder_ / kPackageFile), "/passive",
                     "/norestart"},
       .working_folder = {},
       .dies_with_parent = false});
  if (!process) return LogLine("GameInput's installer did not start ({})", process.error().value());
  installer_ = *std::move(process);
  LogLine("GameInput's installer started");
}

bool GameInput::PollGameInputInstaller() {
  // The empty wait makes this a poll. Resetting installer_ below is what lets the end be reported
  // once, and also what allows another installation to start.
  const std::optional<uint32_t> exit_code = installer_ ? installer_->WaitFor({}) : std::nullopt;
  if (!exit_code) return false;
  installer_.reset();
  LogLine("GameInput's installer ended: {}", *exit_code);
  return true;
}

void GameInput::KeepTiltDevices(std::span<const SDL_JoystickID> gamepads) {
  // Devices are moved into a new map. Those left in the old one, whose gamepads have gone, are
  // released when it is overwritten at the end.
  decltype(tilt_devices_) kept;
  for (const SDL_JoystickID id : gamepads) {
    if (!IsGameInputTiltGuitar(id)) continue;
    // A device already held moves over without a new lookup, so the log line appears just for a
    // newly found one. A failed lookup stores nothing and is tried again on the next call.
    if (auto held = tilt_devices_.extract(id)) {
      kept.insert(std::move(held));
    } else if (auto device = FindGameInputDevice(SDL_GetGamepadPath(SDL_GetGamepadFromID(id)))) {
      kept.emplace(id, std::move(device));
      LogLine("an Xbox One guitar: its tilt read through GameInput");
    }
  }
  tilt_devices_ = std::move(kept);
}

Owned<Device> GameInput::FindGameInputDevice(const char* gamepad_path) const {
  // A null path counts as an empty one, which gives no id and so no device.
  const std::optional<DeviceId> id = ParseDeviceId(gamepad_path ? gamepad_path : "");
  Device* device = nullptr;
  if (!client_ || !id || client_->methods->FindDeviceFromId(client_.get(), &*id, &device) < 0) {
    return nullptr;
  }
  return Owned<Device>(device);
}

std::optional<uint8_t> GameInput::ReadGameInputTilt(SDL_JoystickID id) const {
  constexpr size_t kTiltByte = 2;
  constexpr size_t kShortestReport = 10;
  const auto device = tilt_devices_.find(id);
  if (device == tilt_devices_.end()) return std::nullopt;

  Reading* reading = nullptr;
  // The client needs no check here: a device is stored only when there is a client, and Load
  // clears both together.
  const game_input::Status code = client_->methods->GetCurrentReading(
      client_.get(), kKindRawDeviceReport, device->second.get(), &reading);
  if (code < 0 || !reading) return std::nullopt;
  const Owned<Reading> owned_reading(reading);

  RawReport* report = nullptr;
  if (!reading->methods->GetRawReport(reading, &report) || !report) return std::nullopt;
  const Owned<RawReport> owned_report(report);

  std::array<uint8_t, 40> bytes = {};
  const size_t size = report->methods->GetRawData(report, bytes.size(), bytes.data());
  // A report of 9 bytes gives nothing, while one of 10 gives its third byte.
  return size >= kShortestReport ? std::optional(bytes[kTiltByte]) : std::nullopt;
}

GameInput& TheGameInput() {
  static GameInput game_input;
  return game_input;
}

bool IsGameInputJoystick(SDL_JoystickID id) {
  constexpr int kDriverByte = 14;
  // SDL stores a letter for the driver in this byte of the GUID.
  return SDL_GetJoystickGUIDForID(id).data[kDriverByte] == 'g';
}

bool IsGameInputTiltGuitar(SDL_JoystickID id) {
  const XboxOneInstrument* instrument =
      FindInstrument(SDL_GetJoystickVendorForID(id), SDL_GetJoystickProductForID(id));
  return instrument && instrument->reports_tilt && IsGameInputJoystick(id) &&
         SDL_GetJoystickTypeForID(id) == SDL_JOYSTICK_TYPE_GUITAR;
}

}  // namespace launcher
