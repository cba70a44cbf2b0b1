/*
 * Holds the logic of a settings row and the builder that fills rows for a page. A row pairs its
 * choices with an index and reports a new index through on_change, which writes the option behind
 * it.
 */
#include "launcher/pages/settings/settings_row.h"

#include <utility>

namespace launcher {

// An index of 7 among three choices gives 2, and -1 gives 0. Without choices the result is 0,
// which is no valid position, so Current tests for that.
int SettingsRow::ClampedIndex() const {
  return std::max(std::min(index, static_cast<int>(choices.size()) - 1), 0);
}

const Choice& SettingsRow::Current() const {
  static const Choice kNone = {""};
  return choices.empty() ? kNone : choices[ClampedIndex()];
}

void SettingsRow::Step(int direction) {
  const int count = static_cast<int>(choices.size());
  // Wraps at both ends; adding `count` keeps the sum from going negative. With three choices, -1
  // from 0 gives (0 + 3 - 1) % 3 = 2. Needs at least one choice.
  index = (ClampedIndex() + count + direction) % count;
  on_change(index);
}

void SettingsRow::Lock(std::string value, std::string reason) {
  fixed = true;
  fixed_text = std::move(value);
  help = std::move(reason);
}

const std::string& RowValueText(const SettingsRow& row) {
  return row.fixed ? row.fixed_text : row.Current().text;
}

const std::string& RowSubtitle(const SettingsRow& row) {
  return row.Current().help.empty() ? row.help : row.Current().help;
}

std::string SizeText(Size size) {
  return fmt::format("{} × {}", size.width, size.height);
}

SettingsRow& RowBuilder::PushSettingsRow(SettingsRow row) {
  // Taking the heading clears it, so only the first row after it carries it.
  row.heading = std::exchange(pending_heading_, {});
  return rows.emplace_back(std::move(row));
}

SettingsRow& RowBuilder::Add(std::string id, Text label, Text help, Text detail) {
  return PushSettingsRow({std::move(id), texts[label], texts[help], texts[detail]});
}

void RowBuilder::MakeSwitch(SettingsRow& row, bool& option) const {
  row.is_switch = true;
  row.choices = {{texts[Text::kOn]}, {texts[Text::kOff]}};
  row.index = option ? 0 : 1;
  // Keeps a reference, so `option` must outlive the row.
  row.on_change = [&option](int choice) { option = choice == 0; };
}

void RowBuilder::MakeDeviceList(SettingsRow& row, std::string& option, Text automatic,
                                const std::vector<Device>& devices) const {
  std::vector<std::string> ids = {""};
  row.choices = {{texts[automatic]}};
  for (const Device& device : devices) {
    ids.push_back(device.id);
    row.choices.push_back({device.name});
  }
  // Keeps a stored device that is now absent selectable, so the setting survives. `ids` and the
  // choices must grow together, as positions link them.
  if (std::ranges::count(ids, option) == 0) {
    ids.push_back(option);
    row.choices.push_back({texts.Format(Text::kNotConnectedFormat, option)});
  }
  row.BindValues(option, std::move(ids));
}

}  // namespace launcher
