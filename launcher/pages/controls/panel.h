// The right half of the Controls page for one frame: a column that a view adds its rows to, from
// the top down.
#pragma once

#include <span>

#include "launcher/app/app.h"
#include "launcher/controls/analog_meter.h"
#include "launcher/controls/capture.h"
#include "launcher/controls/microphone.h"
#include "launcher/pages/controls/choice_list.h"
#include "launcher/pages/controls/row_widgets.h"

namespace launcher {

// What the views keep between frames. Their clock is ImGui's.
struct ControlsState {
  Capture capture;
  ChoiceList choice_list = {};
  AnalogMeter analog_meter = {};
  MicrophoneMeter microphone = {};
};

class Panel {
 public:
  Panel(App& app, ControlsState& controls, ImVec2 top_left, float width)
      : options(app.options), texts(app.texts), state(controls), next_(top_left), width_(width) {}

  ImRect NextRow(float height = kControlsRowHeight);
  void Skip(float screen_pixels) { next_.y += screen_pixels; }
  float bottom() const { return next_.y; }

  // Makes an item a stop for up and down. One that takes a value has other hints in the footer.
  void AddStop(ImGuiID id) { controls_row_ids.push_back({id, id}); }
  void AddValueStop(ImGuiID id);

  void SwitchRow(const char* id, std::string_view label, bool& value);
  std::optional<int> ChoiceRow(const char* id, Text label, const std::vector<std::string>& choices,
                               int current);

  struct Binding {
    Capture::Target target;
    ControlLabel label = {};  // Without text and icon, nothing is bound.
  };
  // One or two chips that start a capture when pressed; a binding without a target is only shown.
  // Returns the index of the one that the player wants cleared.
  std::optional<size_t> BindingRow(RowLook look, std::span<const Binding> bindings,
                                   SDL_JoystickID device = 0);

  LauncherOptions& options;
  const Texts& texts;
  ControlsState& state;

  std::vector<ListRow> controls_row_ids;
  bool focus_takes_value = false;
  bool changed = false;  // The options are saved after the view.

 private:
  BindingChipSpec ChipFor(const Binding& binding) const;

  ImVec2 next_;
  float width_;
  int binding_rows_ = 0;
};

inline constexpr float kWideChipWidth = 156;

}  // namespace launcher
