// The Controls tab: the devices on the left, and the chosen one's rows on the right. Every change
// is saved at once.
#pragma once

#include <span>
#include <string>

#include "launcher/app/feature.h"
#include "launcher/pages/controls/device_list.h"
#include "launcher/pages/controls/panel.h"

namespace launcher {

class ControlsPage : public Feature {
 public:
  explicit ControlsPage(App& app);

  void Poll() override;
  bool HandleEvent(const SDL_Event& event) override { return state_.capture.HandleEvent(event); }
  bool CapturesInput() const override { return state_.capture.IsActive(); }
  void CancelCapture() override { state_.capture.Cancel(); }
  void OnGameStarted() override;

  const ControlsState& state() const { return state_; }
  // About the key that was bound last; empty again after a few seconds.
  const std::string& controls_notice() const { return controls_notice_; }

 private:
  void Draw(const ImRect& page);
  void DrawDeviceList(const ImRect& page, std::span<const DeviceRow> rows);
  void Choose(ControlsDevice device, bool enter_panel);
  void OfferGameInput();
  // True when Reset was pressed.
  bool DrawPanelHeader(const ImRect& area, const DeviceRow& shown);
  void DrawHintLine(const ImRect& area, std::span<const DeviceRow> rows);
  void DrawView(const ImRect& area, bool enter_panel);
  void NavigatePanel(std::vector<ListRow> stops, ImGuiID reset_button, ImGuiID device_row);
  void SetHints(bool focus_takes_value);
  void ResetShownDevice();
  void OnCaptured(std::string_view key);
  bool ShowsMicrophone() const;

  ControlsState state_;
  ControlsDevice chosen_;
  ControlsDevice shown_;
  // Focuses the detail panel in the next frame, when the chosen device's rows are known.
  bool controls_focus_detail_ = false;
  std::string controls_notice_;
  double controls_notice_until_ = 0;
};

}  // namespace launcher
