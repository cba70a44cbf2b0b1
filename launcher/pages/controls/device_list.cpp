/*
 * Builds the rows of the device list from the connected pads and the options, draws them and picks
 * the one to show. ListDeviceRows makes a new list on each call. ShownDeviceRow returns a
 * reference into that list and DrawDeviceRows a pointer, so the caller must keep the list alive
 * while it uses them. Both read the first row unchecked, which holds because the keyboard is
 * always listed. DeviceRowId ties drawing to focus: the page uses it to reach a row by its device.
 */
#include "launcher/pages/controls/device_list.h"

#include <map>

#include "launcher/controls/controllers.h"
#include "launcher/controls/game_input.h"
#include "launcher/pages/controls/controller_view.h"
#include "launcher/pages/controls/instrument_rows.h"

namespace launcher {
namespace {

using Kind = ControlsDevice::Kind;

constexpr ImVec2 kRowSize{320, 64};
constexpr float kRowGap = 6;
constexpr float kIconLeft = 30;

// A pad whose type has no entry here, such as a generic one, gets neither a model title nor a
// model suffix.
const std::map<SDL_GamepadType, const char*> kPadTypeNames = {
    {SDL_GAMEPAD_TYPE_XBOX360, "Xbox 360"},
    {SDL_GAMEPAD_TYPE_XBOXONE, "Xbox One / Series"},
    {SDL_GAMEPAD_TYPE_PS3, "PlayStation 3"},
    {SDL_GAMEPAD_TYPE_PS4, "PlayStation 4"},
    {SDL_GAMEPAD_TYPE_PS5, "PlayStation 5"},
    {SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, "Nintendo Switch Pro"},
    {SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, "Joy-Con"},
    {SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, "Joy-Con"},
    {SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, "Joy-Con"},
};

void AddSuffix(DeviceRow& row, const char* suffix) {
  row.status.text.append(" · ").append(suffix);
}

void AddPartSuffix(DeviceRow& row, Instrument part, const Texts& texts) {
  // Guitar goes unmentioned, so a pad without a part in its status plays guitar.
  if (part != Instrument::kGuitar) AddSuffix(row, InstrumentName(part, texts));
}

// The title goes from the weakest source to the best: the unnamed text, then the model, then SDL's
// name if it has one. The model is also added to the status, so a PS5 pad that plays drums reads
// as a controller, then "PlayStation 5", then the drums' name.
DeviceRow ControllerRow(SDL_JoystickID id, const LauncherOptions& options, const Texts& texts) {
  DeviceRow row{{Kind::kController, id},
                IconId::kGamepad,
                texts[Text::kUnnamedController],
                {texts[Text::kDeviceController], color::kGreen}};
  const SDL_JoystickType type = SDL_GetJoystickTypeForID(id);
  if (IsInstrument(id)) {
    // An instrument that isn't a guitar is shown as a drum kit.
    const bool guitar = type == SDL_JOYSTICK_TYPE_GUITAR;
    row.icon = guitar ? IconId::kGuitar : IconId::kDrum;
    row.status.text = texts[guitar ? Text::kDeviceGuitar : Text::kDeviceDrumKit];
  }
  if (const auto model = kPadTypeNames.find(SDL_GetGamepadTypeForID(id));
      model != kPadTypeNames.end()) {
    row.title = model->second;
    AddSuffix(row, model->second);
  }
  if (const char* name = SDL_GetGamepadNameForID(id); name && *name) row.title = name;
  // Guitars and drum kits are left out, as their status already begins with what they are.
  if (type == SDL_JOYSTICK_TYPE_GAMEPAD) AddPartSuffix(row, PartOfController(options, id), texts);
  return row;
}

DeviceRow KeyboardRow(const LauncherOptions& options, const Texts& texts) {
  DeviceRow row{{Kind::kKeyboard},
                IconId::kKeyboard,
                texts[Text::kKeyboardAndMouse],
                {texts[Text::kOffExperimental], color::kTextMuted}};
  // With the mode off the keyboard is still listed, but muted and without a part.
  if (options.mnk_mode) {
    row.status = {texts[Text::kOnExperimental], color::kGreen};
    AddPartSuffix(row, DevicePart(options.gamepad_device_subtypes, kKeyboardDevice), texts);
  }
  return row;
}

// No value means no row: GameInput is available, or there is no installer to offer. Installing is
// tested first, so the row stays and tells of the progress while the installer runs.
std::optional<DeviceStatus> GameInputStatus(const Texts& texts) {
  const GameInput& game_input = TheGameInput();
  if (game_input.GameInputStatus() == GameInput::Status::kInstalling) {
    return DeviceStatus{texts[Text::kGameInputInstalling], color::kTextMuted};
  }
  if (game_input.GameInputStatus() == GameInput::Status::kAvailable ||
      !game_input.GameInputInstallerPresent()) {
    return std::nullopt;
  }
  const Text text =
      game_input.GameInputStillMissing() ? Text::kGameInputInstallFailed : Text::kGameInputMissing;
  return DeviceStatus{texts[text], color::kRed};
}

bool DrawDeviceRow(const ImRect& rect, const DeviceRow& row, bool selected) {
  constexpr TextStyle kTitleStyle{Font::kSemiBold, 16};
  constexpr float kTextLeft = 70;
  constexpr float kMargin = 14;
  constexpr float kIconSize = 26;
  constexpr float kDotRadius = 4;
  constexpr int kDotSegments = 16;
  constexpr float kStatusIndent = 15;
  const ItemState item = ItemBehaviorId(DeviceRowId(row.device), rect);
  // Focus wins over hover, so a row never gets both backgrounds.
  if (item.focused) {
    DrawFocusHighlight(rect, kControlsRowRounding);
  } else if (item.hovered) {
    DrawRowHover(rect);
  }
  const ImVec2 start(rect.Min.x, rect.GetCenter().y);
  if (selected) FillCircle(start + Scaled(kMargin, 0), kDotRadius, color::kAccent, kDotSegments);
  DrawIcon(row.icon, start + Scaled(kIconLeft, -kIconSize / 2), kIconSize, color::kTextTertiary,
           /*stroke=*/1.75f);

  const float title_height = TextLineHeight(kTitleStyle) + Scaled(1);
  const float status_height = TextLineHeight(kControlsHintStyle);
  // Title and status are centred as one block. With heights of 21 and 17, the title starts 19
  // above the row's middle and the status 2 below it.
  const ImVec2 title = start + ImVec2(Scaled(kTextLeft), -(title_height + status_height) / 2);
  const float right = rect.Max.x - Scaled(kMargin);
  DrawText(kTitleStyle, title, color::kText, ElideText(kTitleStyle, row.title, right - title.x));
  // Centred on the status line, with its left edge under the title's: the dot spans 0 to 8, and
  // the status text starts at 15.
  FillCircle(title + ImVec2(Scaled(kDotRadius), title_height + status_height / 2), kDotRadius,
             row.status.color, kDotSegments);
  const ImVec2 status = title + ImVec2(Scaled(kStatusIndent), title_height);
  DrawText(kControlsHintStyle, status, color::kTextMuted,
           ElideText(kControlsHintStyle, row.status.text, right - status.x));
  return item.pressed;
}

}  // namespace

std::vector<DeviceRow> ListDeviceRows(const LauncherOptions& options, const Texts& texts) {
  std::vector<DeviceRow> rows;
  for (const SDL_JoystickID id : ListGamepadsWithoutTwins()) {
    rows.push_back(ControllerRow(id, options, texts));
  }
  // Must come after the controllers: ShownDeviceRow falls back to the first row, and
  // DrawDeviceRows takes a first row of another kind to mean that no controller is connected.
  rows.push_back(KeyboardRow(options, texts));
  rows.push_back({{Kind::kMicrophone},
                  IconId::kMicrophone,
                  texts[Text::kDeviceMicrophone],
                  MicrophoneStatus(options, texts)});
  if (const auto status = GameInputStatus(texts)) {
    rows.push_back({{Kind::kGameInput}, IconId::kGuitar, texts[Text::kXboxOneGuitars], *status});
  }
  return rows;
}

const DeviceRow& ShownDeviceRow(std::span<const DeviceRow> rows, ControlsDevice chosen) {
  const auto found = std::ranges::find(rows, chosen, &DeviceRow::device);
  if (found != rows.end()) return *found;
  // The type is the outer loop, so a guitar wins over a drum kit wherever they stand: with a pad,
  // a drum kit and a guitar in that order, the guitar is shown.
  for (const SDL_JoystickType type : {SDL_JOYSTICK_TYPE_GUITAR, SDL_JOYSTICK_TYPE_DRUM_KIT}) {
    for (const DeviceRow& row : rows) {
      // An id of 0 marks a row without a joystick, which has no type to ask for.
      if (row.device.id != 0 && SDL_GetJoystickTypeForID(row.device.id) == type) return row;
    }
  }
  // Without an instrument this is the first pad, or the keyboard if there are no pads.
  return rows.front();
}

ImGuiID DeviceRowId(ControlsDevice device) {
  // Controllers use their positive id and the others their negated kind, so they can't collide:
  // the keyboard is -1, the microphone -2 and GameInput -3. The ID stack also counts, so callers
  // must ask from the same ImGui scope that draws the rows.
  const int scope = device.id != 0 ? static_cast<int>(device.id) : -static_cast<int>(device.kind);
  return ImGui::GetIDWithSeed(scope, ImGui::GetID("##device"));
}

const DeviceRow* DrawDeviceRows(ImVec2 top_left, std::span<const DeviceRow> rows,
                                ControlsDevice shown, const Texts& texts) {
  ImRect rect(top_left, top_left + kRowSize * UiScale());
  const float pitch = Scaled(kRowSize.y + kRowGap);
  // The dashed placeholder takes one whole slot of 64 + 6 = 70, so the keyboard stands where it
  // would under a single controller.
  if (rows.front().device.kind != Kind::kController) {
    DrawDashedRect(rect, color::kOutline, kControlsRowRounding, /*dash=*/4, /*gap=*/3);
    DrawRowText(rect, rect.Min.x + Scaled(kIconLeft), rect.Max.x, kControlsHintStyle,
                color::kTextMuted, texts[Text::kNoControllerConnected]);
    rect.TranslateY(pitch);
  }
  const DeviceRow* pressed = nullptr;
  for (const DeviceRow& row : rows) {
    // No early exit after a press, because the remaining rows must still be drawn.
    if (DrawDeviceRow(rect, row, row.device == shown)) pressed = &row;
    rect.TranslateY(pitch);
  }
  return pressed;
}

std::string SingersLine(std::span<const DeviceRow> rows, const LauncherOptions& options,
                        const Texts& texts) {
  const auto sings = [&](ControlsDevice device) {
    // Other devices have an id of 0. Of those, only the keyboard can sing, and only while its mode
    // is on.
    if (device.id != 0) return PartOfController(options, device.id) == Instrument::kVocals;
    return device.kind == Kind::kKeyboard && options.mnk_mode &&
           DevicePart(options.gamepad_device_subtypes, kKeyboardDevice) == Instrument::kVocals;
  };
  // The row's title may be the pad type's name; the player knows a singer's pad by SDL's.
  const auto name = [&](const DeviceRow& row) -> std::string {
    if (row.device.kind != Kind::kController) return row.title;
    const char* sdl_name = SDL_GetGamepadNameForID(row.device.id);
    return sdl_name && *sdl_name ? sdl_name : texts[Text::kUnnamedController];
  };
  std::string names;
  for (const DeviceRow& row : rows) {
    // The separator goes before each name but the first, so two singers read as "A, B".
    if (sings(row.device)) names += (names.empty() ? "" : ", ") + name(row);
  }
  return names.empty() ? texts[Text::kNobodySings] : texts.Format(Text::kSingingFormat, names);
}

}  // namespace launcher
