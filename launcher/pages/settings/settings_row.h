// One row of the Mods and Settings pages, and the list that a category builds of them. Rows are
// plain values, made anew from the options in every frame; their callbacks write straight into the
// options.
#pragma once

#include <algorithm>
#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "launcher/options/launcher_options.h"
#include "launcher/text/texts.h"
#include "launcher/ui/icons.h"

namespace launcher {

struct Chip {
  std::string text = {};  // Empty: no chip.
  bool highlighted = false;
};

struct Choice {
  std::string text;
  std::string help = {};  // Replaces the row's help while this choice is current.
  Chip chip = {};
};

struct SettingsRow {
  std::string id;
  std::string label;
  std::string help = {};    // Under the label while the row is selected.
  std::string detail = {};  // For "More info"; empty means the subtitle.
  std::vector<Choice> choices = {};
  int index = 0;           // Of the current choice. Readers clamp it.
  bool is_switch = false;  // Its choices are On and Off.
  bool indented = false;   // It belongs to the row above.
  bool fixed = false;      // Locked at `fixed_text`.
  std::string fixed_text = {};
  std::string heading = {};  // Of a section that begins with this row.
  std::string note = {};     // In a box under the row.
  IconId icon = IconId::kNone;
  std::vector<std::string> info_lines = {};  // Further lines for "More info".
  std::function<void(int index)> on_change = {};
  std::function<void()> on_press = {};  // When set, a press calls it and changes no value.

  bool CanChange() const { return choices.size() >= 2 && !fixed; }
  int ClampedIndex() const;
  // An empty choice when there are none.
  const Choice& Current() const;
  // Moves by -1 or +1, around the ends, and tells `on_change`.
  void Step(int direction);
  void Lock(std::string value, std::string reason);

  // Makes the row edit `option`, whose values are the positions of the choices.
  template <typename Value>
  void BindIndex(Value& option) {
    index = static_cast<int>(option);
    on_change = [&option](int choice) { option = static_cast<Value>(choice); };
  }

  // Makes the row edit `option`; `values` has one value for each choice. While the option has none
  // of them, the first choice shows.
  template <std::equality_comparable Value>
  void BindValues(Value& option, std::vector<Value> values) {
    const auto found = std::find(values.rbegin(), values.rend(), option);
    index = found == values.rend() ? 0 : static_cast<int>(values.rend() - found) - 1;
    on_change = [&option, values = std::move(values)](int choice) { option = values[choice]; };
  }
};

const std::string& RowValueText(const SettingsRow& row);
const std::string& RowSubtitle(const SettingsRow& row);

// "1920 × 1080".
std::string SizeText(Size size);

// What a category builds its rows from, and into. The rows refer to `options`.
class RowBuilder {
 public:
  RowBuilder(LauncherOptions& edited_options, Texts shown_texts)
      : options(edited_options), texts(shown_texts) {}

  // Goes above the next row, if there is one.
  void Heading(Text heading) { pending_heading_ = texts[heading]; }

  // The references are good until the next row is added.
  SettingsRow& PushSettingsRow(SettingsRow row);
  SettingsRow& Add(std::string id, Text label, Text help, Text detail);
  SettingsRow& Add(std::string id, Text label, Text help) {
    return Add(std::move(id), label, help, help);
  }

  void MakeSwitch(SettingsRow& row, bool& option) const;

  struct Device {
    std::string id;
    std::string name;
  };
  // Offers `automatic`, which stores an empty id, then the devices, then the stored device if it is
  // not among them.
  void MakeDeviceList(SettingsRow& row, std::string& option, Text automatic,
                      const std::vector<Device>& devices) const;

  Chip Experimental() const { return {texts[Text::kExperimental], /*highlighted=*/true}; }

  LauncherOptions& options;
  const Texts texts;
  // The keyboard controls that sit on the debug keys, joined by commas.
  std::function<std::string()> controls_on_debug_keys;
  std::vector<SettingsRow> rows;

 private:
  std::string pending_heading_;
};

}  // namespace launcher
