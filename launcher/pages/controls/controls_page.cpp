/*
 * Lists the devices, shows the chosen one's mapping beside them and saves the options after a
 * change. Draw rebuilds the device rows each frame and settles shown_ before it draws, because the
 * list, the hint line and the view read it. A choice in the list sets chosen_, which the next Draw
 * turns into shown_. Poll does what depends on the clock or the current page, such as ending the
 * notice and feeding the microphone meter. The capture, the meter and the choice list live in one
 * ControlsState, which is handed to the panel built in DrawView.
 */
#include "launcher/pages/controls/controls_page.h"

#include "common/strings.h"
#include "launcher/controls/controllers.h"
#include "launcher/controls/game_input.h"
#include "launcher/pages/controls/controller_view.h"
#include "launcher/pages/controls/controls_help.h"
#include "launcher/pages/controls/keyboard_view.h"
#include "launcher/pages/settings/settings_page.h"

namespace launcher {
namespace {

using Kind = ControlsDevice::Kind;

// DrawView hashes this label again to reach the button that DrawPanelHeader draws, so both must
// use the same string.
constexpr const char* kResetId = "##reset";
constexpr float kMargin = 56;
constexpr float kBottomMargin = 28;
// The list starts at 40 and its rows are 320 wide, so they end at 360 and leave a gap of 32 before
// the panel.
constexpr float kPanelLeft = 392;
constexpr float kHeaderTop = 28;
constexpr float kHintTop = 70;
constexpr float kViewTop = 104;
constexpr ImVec2 kListPosition{40, 126};
constexpr double kNoticeSeconds = 6;

void DrawListCaptions(const ImRect& page, const Texts& texts) {
  constexpr float kHintSpacing = 1.45f;
  DrawText({Font::kTitleSemiBold, 44, 0.015f}, page.Min + Scaled(kMargin, 20), color::kText,
           ToUpperUtf8(texts[Text::kTabControls]), /*line_height=*/Scaled(48.4f));
  DrawText({Font::kSemiBold, 14}, page.Min + Scaled(kMargin, 98), color::kTextTertiary,
           texts[Text::kDevicesDetected]);

  // Anchored to the bottom: the wrapped height is measured first, so a longer translation grows
  // upward and not past the margin.
  const char* hint = texts[Text::kConnectAnotherDevice];
  const float width = Scaled(290);
  const float height = WrappedTextHeight(kControlsHintStyle, width, kHintSpacing, hint);
  DrawWrappedText(kControlsHintStyle,
                  page.GetBL() + Scaled(kMargin, -kBottomMargin) - ImVec2(0, height), width,
                  kHintSpacing, color::kTextMuted, hint);
}

// ImGui queues the activation and carries it out when the item is next submitted, so the item must
// be drawn again for the press to count.
void PressAndShowFocus(ImGuiID id) {
  RequestFocus(id, /*show_ring=*/true);
  ImGui::ActivateItemByID(id);
}

}  // namespace

// The callbacks registered here keep a pointer to this page, so it must stay where it is for as
// long as the app can call them.
ControlsPage::ControlsPage(App& app)
    : Feature(app), state_{Capture(app.options, [this](std::string_view key) {
        OnCaptured(key);
      })} {
  app.AttachPage(PageId::kControls, {[this](const ImRect& page) { Draw(page); }});
  // These are conditions and not events: each reads the current state when asked, so nothing has
  // to report that a capture, a calibration or a notice has ended.
  app.busy.While(BusyReason::kKeyAssignment, [this] { return state_.capture.AwaitsBinding(); });
  app.busy.While(BusyReason::kWhammyCalibration, [this] {
    return state_.capture.calibration.calibration_state() != Calibration::State::kIdle;
  });
  app.busy.While(BusyReason::kControlsFocus, [this] { return controls_focus_detail_; });
  app.busy.While(BusyReason::kNotice, [this] { return !controls_notice_.empty(); });
  app.busy.While(BusyReason::kMicrophoneMeter, [this] { return state_.microphone.IsOpen(); });
  app.busy.While(BusyReason::kGameInputInstaller,
                 [] { return TheGameInput().GameInputStatus() == GameInput::Status::kInstalling; });
  if (auto* settings = app.Find<SettingsPage>()) {
    // Captures app and not this page, since the answer depends on the options and texts alone.
    settings->controls_on_debug_keys = [&app] {
      return ControlsOnDebugKeys(app.options, app.texts);
    };
  }
}

// Here and not while drawing, because these must also end on another page.
void ControlsPage::Poll() {
  const double now = ImGui::GetTime();
  state_.capture.calibration.Expire(now);
  if (now >= controls_notice_until_) controls_notice_.clear();
  // Off the page, a waiting move into the panel and an open choice list are dropped, so that
  // neither carries on when the player comes back.
  if (app_.page() != PageId::kControls) {
    controls_focus_detail_ = false;
    state_.choice_list = {};
  }

  // Runs on each poll without the microphone view, so leaving the page or choosing another device
  // needs no stop of its own.
  if (!ShowsMicrophone()) return state_.microphone.StopMicrophoneMeter();
  const LauncherOptions& options = app_.options;
  state_.microphone.UpdateMicrophoneMeter(options.usb_microphones[0],
                                          options.usb_microphone_channels[0],
                                          options.usb_microphone_gains[0], now);
}

bool ControlsPage::ShowsMicrophone() const {
  // Testing chosen_ is enough: the microphone is always listed and ShownDeviceRow never falls back
  // to it, so its view is drawn only after it was chosen.
  const bool pages_shown = !app_.game_running && !app_.compiling_shaders && !app_.install_flow;
  return pages_shown && app_.page() == PageId::kControls && chosen_.kind == Kind::kMicrophone;
}

void ControlsPage::OnGameStarted() {
  state_.microphone.StopMicrophoneMeter();  // The game takes the device.
  CancelCapture();
}

void ControlsPage::OnCaptured(std::string_view key) {
  // Saved before the notice is looked at, because a binding without a notice returns early. A
  // notice from an earlier binding then stays until its own time is up.
  app_.SaveOptions();
  std::string notice = NoticeForBoundKey(key, app_.options, app_.texts);
  if (notice.empty()) return;
  controls_notice_ = std::move(notice);
  // A key bound at 10 s keeps its notice until 16 s; Poll clears it then, and a newer notice
  // replaces both the text and the deadline.
  controls_notice_until_ = ImGui::GetTime() + kNoticeSeconds;
}

void ControlsPage::Draw(const ImRect& page) {
  const std::vector<DeviceRow> rows = ListDeviceRows(app_.options, app_.texts);
  // Refers into rows, which must therefore stay unchanged until the end of this method.
  const DeviceRow& shown = ShownDeviceRow(rows, chosen_);
  // A capture whose row has gone would swallow all input, with nothing to show for it.
  if (std::exchange(shown_, shown.device) != shown.device) CancelCapture();
  // The flag is taken only when no item is active; until then the request waits. It is read before
  // DrawDeviceList, which may set it again for the next frame, when shown_ has caught up with the
  // choice.
  const bool enter_panel =
      !ImGui::IsAnyItemActive() && std::exchange(controls_focus_detail_, false);

  DrawListCaptions(page, app_.texts);
  DrawDeviceList(page, rows);

  const ImRect area(page.Min + Scaled(kPanelLeft, 0), page.Max - Scaled(kMargin, kBottomMargin));
  const bool reset = DrawPanelHeader(area, shown);
  DrawHintLine(area, rows);
  DrawView(area, enter_panel);

  // During a capture the same buttons are input to be bound, so they must not act as commands
  // here.
  const bool takes_keys = !AnyPopupOpen() && !CapturesInput() && !GamepadButtonHeldOver();
  if (takes_keys && ActionPressed(GlyphAction::kY)) {
    app_.dialogs.ShowInfo(ControlsHelp(shown_, app_.options, app_.texts));
  } else if (takes_keys && EnterPressedWithoutRing()) {
    // Enter presses the focused item, or the shown device's row if nothing has focus, and makes
    // the ring visible.
    PressAndShowFocus(ImGui::GetFocusID() != 0 ? ImGui::GetFocusID() : DeviceRowId(shown_));
  }
  state_.choice_list.DrawChoiceList();
  // Waits until the view is drawn, so that the options don't change under the rows of this frame.
  if (reset) ResetShownDevice();
}

void ControlsPage::DrawDeviceList(const ImRect& page, std::span<const DeviceRow> rows) {
  const ImVec2 position = page.Min + kListPosition * UiScale();
  if (const DeviceRow* pressed = DrawDeviceRows(position, rows, shown_, app_.texts)) {
    // This row has no panel to show, so a press offers the installation and leaves the chosen
    // device alone.
    if (pressed->device.kind == Kind::kGameInput) {
      OfferGameInput();
    } else {
      // A press by key or pad moves on into the panel; a mouse click leaves the focus where it is.
      Choose(pressed->device, ActivatedWithoutMouse());
    }
  }
  app_.focus.page_first_item = DeviceRowId(shown_);

  std::vector<ListRow> stops;
  for (const DeviceRow& row : rows) {
    const ImGuiID id = DeviceRowId(row.device);
    stops.push_back({id, id});
    // Right acts as a press that enters the panel. The move is then cancelled, or ImGui would
    // carry it out as well and take the focus elsewhere.
    if (ImGui::GetFocusID() == id && PendingNavigationMove() == ImGuiDir_Right &&
        row.device.kind != Kind::kGameInput) {
      Choose(row.device, /*enter_panel=*/true);
      ImGui::NavMoveRequestCancel();
    }
  }
  app_.focus.NavigateList(stops);
}

void ControlsPage::Choose(ControlsDevice device, bool enter_panel) {
  // Pressing the row already shown doesn't pin a device that is shown as a fallback: if nothing
  // was chosen before, a guitar plugged in later still takes over.
  if (device != shown_) chosen_ = device;
  controls_focus_detail_ = enter_panel;
}

void ControlsPage::OfferGameInput() {
  // The row stays in the list while the installer runs, so a further press must not start a second
  // one.
  if (TheGameInput().GameInputStatus() == GameInput::Status::kInstalling) return;
  const Texts& texts = app_.texts;
  app_.dialogs.ShowConfirm({texts[Text::kInstallGameInputTitle], texts[Text::kInstallGameInputBody],
                            texts[Text::kInstall],
                            [] { TheGameInput().InstallGameInputRedist(); }});
}

// Laid out from both ends: Reset sits at the right edge, and the title gets what is left. At scale
// 1, in an area 800 wide with a Reset of 90 and a chip of 100, that is 800 - 90 - 24 - (100 + 14)
// = 572. A longer title is elided.
bool ControlsPage::DrawPanelHeader(const ImRect& area, const DeviceRow& shown) {
  constexpr TextStyle kStyle{Font::kTitleMedium, 26, 0.015f};
  constexpr ButtonStyle kResetStyle{
      .text = {Font::kSemiBold, 14}, .height = 34, .padding = 16, .rounding = 10};
  constexpr float kChipGap = 14;
  const Texts& texts = app_.texts;
  const char* reset = texts[Text::kHintReset];
  const ImVec2 pos = area.Min + Scaled(0, kHeaderTop);
  const float middle = pos.y + TextLineHeight(kStyle) / 2;
  const float reset_left = area.Max.x - ButtonWidth(kResetStyle, reset);

  const bool experimental = shown.device.kind != Kind::kController;
  std::string chip = texts[Text::kExperimental];
  chip.replace(0, 1, common::ToUpper(chip.substr(0, 1)));
  const float chip_room = experimental ? ChipWidth(chip) + Scaled(kChipGap) : 0;
  const bool maps = shown.device.kind != Kind::kMicrophone;
  const std::string title =
      ElideText(kStyle, maps ? texts.Format(Text::kMappingFormat, shown.title) : shown.title,
                reset_left - Scaled(24) - chip_room - pos.x);
  DrawText(kStyle, pos, color::kText, title);
  if (experimental) {
    DrawChip({pos.x + TextWidth(kStyle, title) + Scaled(kChipGap), middle}, chip,
             /*highlighted=*/true);
  }
  return Button(kResetId, {reset_left, middle - Scaled(kResetStyle.height / 2)}, kResetStyle,
                reset);
}

void ControlsPage::DrawHintLine(const ImRect& area, std::span<const DeviceRow> rows) {
  constexpr ImU32 kNoticeColor = 0xff7aebdc;
  const Texts& texts = app_.texts;
  // Notices are about keys, so they show with the keyboard alone; their time runs on while another
  // device is shown.
  const bool shows_notice = shown_.kind == Kind::kKeyboard && !controls_notice_.empty();
  // Stays for a controller that plays guitar or drums; one that sings shows the microphone's
  // status instead.
  std::string hint = texts[Text::kMappingButtonHint];
  if (shown_.kind == Kind::kKeyboard) {
    hint = shows_notice ? controls_notice_ : texts[Text::kMappingKeyHint];
  } else if (shown_.kind == Kind::kMicrophone) {
    hint = SingersLine(rows, app_.options, texts);
  } else if (PartOfController(app_.options, shown_.id) == Instrument::kVocals) {
    hint = fmt::format("{}: {}", texts[Text::kDeviceMicrophone],
                       MicrophoneStatus(app_.options, texts).text);
  }
  DrawText(kControlsHintStyle, area.Min + Scaled(0, kHintTop),
           shows_notice ? kNoticeColor : color::kTextMuted,
           ElideText(kControlsHintStyle, hint, area.GetWidth()));
}

void ControlsPage::DrawView(const ImRect& area, bool enter_panel) {
  constexpr float kScrollbarRoom = 16;
  // ImGui mixes the current ID stack into the hash, so both IDs are taken before the scroll area
  // begins, where the button and the row made theirs.
  const ImGuiID reset_button = ImGui::GetID(kResetId);
  const ImGuiID device_row = DeviceRowId(shown_);
  const ImVec2 top_left = area.Min + Scaled(0, kViewTop) + ImVec2(0, LinePixels());
  DrawRowSeparator({area.Min, {area.Max.x, top_left.y}});

  // Wider than the panel by 16, which keeps the scrollbar beside the rows and not over them.
  BeginScrollArea("##mapping", {top_left, area.Max + Scaled(kScrollbarRoom, 0)});
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  Panel panel(app_, state_, origin, area.GetWidth());
  if (shown_.kind == Kind::kController) {
    ControllerMappingView(panel, shown_.id);
  } else if (shown_.kind == Kind::kKeyboard) {
    KeyboardView(panel);
  } else {
    // Means the microphone: the GameInput row is never chosen and never the fallback, so it can't
    // be shown.
    MicrophoneView(panel);
  }
  ImGui::SetCursorScreenPos(origin);
  // Spans the panel from its origin to its bottom, which tells ImGui how far the content scrolls,
  // wherever the rows left the cursor.
  ImGui::Dummy({area.GetWidth(), panel.bottom() - origin.y});
  NavigatePanel(panel.controls_row_ids, reset_button, device_row);
  EndScrollArea();

  // The first row is known only after the view has filled the list. With no rows the request is
  // dropped.
  if (enter_panel && !panel.controls_row_ids.empty()) {
    RequestFocus(panel.controls_row_ids.front().main, /*show_ring=*/true);
  }
  SetHints(panel.focus_takes_value);
  // One save covers the whole panel, however many of its rows changed in this frame.
  if (panel.changed) app_.SaveOptions();
}

void ControlsPage::NavigatePanel(std::vector<ListRow> stops, ImGuiID reset_button,
                                 ImGuiID device_row) {
  // Reset is drawn outside the scroll area but joins the rows as their first stop; stops is a
  // copy, so the panel's own list keeps its first row.
  stops.insert(stops.begin(), {reset_button, reset_button});
  app_.focus.NavigateList(stops);

  const ImGuiID focused = ImGui::GetFocusID();
  const bool in_first_column = std::ranges::count(stops, focused, &ListRow::main) > 0;
  // Back leads to the device list from either item of a row, but Left does so only from the main
  // one; from the alternative, Left stays an ordinary move.
  if (!in_first_column && std::ranges::count(stops, focused, &ListRow::alternative) == 0) return;
  app_.focus.page_back_item = device_row;
  if (in_first_column && PendingNavigationMove() == ImGuiDir_Left) {
    RequestFocus(device_row, /*show_ring=*/true);
    ImGui::NavMoveRequestCancel();
  }
}

void ControlsPage::SetHints(bool focus_takes_value) {
  const Texts& texts = app_.texts;
  if (HasCapturedItem()) {
    return app_.footer.SetHints({{GlyphPair::kLeftRight, texts[Text::kHintChangeValue]},
                                 {GlyphAction::kConfirm, texts[Text::kDone]}});
  }
  const Text confirm = focus_takes_value ? Text::kHintChangeValue : Text::kHintReassign;
  app_.footer.SetHints({{GlyphAction::kConfirm, texts[confirm]},
                        {GlyphAction::kX, texts[Text::kHintClear]},
                        {GlyphAction::kY, texts[Text::kTips]},
                        {GlyphAction::kBack, texts[Text::kHintBack]}});
}

void ControlsPage::ResetShownDevice() {
  // Comes first, so that no capture is left waiting on a mapping that is being reset.
  CancelCapture();
  LauncherOptions& options = app_.options;
  if (shown_.kind == Kind::kController) {
    ResetPad(options, IdentifyPad(shown_.id));
  } else if (shown_.kind == Kind::kMicrophone) {
    ResetMicrophones(options);
  } else if (options.KeyboardPlaysDrums()) {
    // The defaults depend on the kit's lane count. ResetKeyboardAndMouse isn't called on this
    // path.
    options.ResetDrumKeybinds(options.KeyboardIsFourLaneKit());
  } else {
    options.ResetKeyboardAndMouse();
  }
  app_.SaveOptions();
}

}  // namespace launcher
