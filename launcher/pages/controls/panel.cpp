/*
 * Hands out the rows of one frame from the top down and collects what the player did in them. Each
 * row moves `next_` on and adds its stops in the order of drawing, so the order of the calls is
 * the order on screen and in `controls_row_ids`. Changed values are reported through `changed`,
 * while a pressed chip goes to the capture in `state`, which outlives the frame.
 */
#include "launcher/pages/controls/panel.h"

#include "launcher/pages/controls/input_labels.h"

namespace launcher {
namespace {

constexpr float kPairedChipWidth = 128;
// The chip's width and 8 between the two.
constexpr float kPairedChipPitch = 136;

std::string CapturePrompt(const Capture& capture, const Texts& texts) {
  if (!std::holds_alternative<KeySlot>(capture.target())) return texts[Text::kPressAButton];
  if (capture.held_modifiers() == 0) return texts[Text::kPressAKey];
  // Modifiers held so far are shown with an ellipsis while the key itself is still awaited.
  return KeyDisplayText(ModifierPrefix(capture.held_modifiers()), texts).text + "…";
}

}  // namespace

ImRect Panel::NextRow(float height) {
  // `width_` is in screen pixels already; only the height needs scaling.
  const ImRect row(next_, next_ + ImVec2(width_, Scaled(height)));
  next_.y = row.Max.y;
  return row;
}

void Panel::AddValueStop(ImGuiID id) {
  AddStop(id);
  focus_takes_value |= ImGui::GetFocusID() == id;
}

void Panel::SwitchRow(const char* id, std::string_view label, bool& value) {
  changed |= ToggleRow(id, NextRow(), label, value);
  // Has to be the id that ToggleRow gives its item, so both must be made in the same id scope.
  AddStop(ImGui::GetID(id));
}

std::optional<int> Panel::ChoiceRow(const char* id, Text label,
                                    const std::vector<std::string>& choices, int current) {
  const ImGuiID row = ImGui::GetID(id);
  AddValueStop(row);
  // Read before Row, which may open the list; the comparison below finds the frame in which it
  // opens.
  const bool was_open = state.choice_list.owner() == row;
  const auto chosen = state.choice_list.Row(row, NextRow(), texts[label], choices, current);
  // The list takes the keys that a capture would wait for.
  if (!was_open && state.choice_list.owner() == row) state.capture.Cancel();
  changed |= chosen.has_value();
  return chosen;
}

BindingChipSpec Panel::ChipFor(const Binding& binding) const {
  // Comes first, so that a binding which is only shown never reads as unassigned.
  if (binding.target == Capture::Target{}) return {binding.label, ChipLook::kDisabled};
  if (state.capture.Awaits(binding.target)) {
    return {{CapturePrompt(state.capture, texts)}, ChipLook::kCapturing};
  }
  if (binding.label.text.empty() && binding.label.icon == IconId::kNone) {
    return {{texts[Text::kUnassigned]}, ChipLook::kEmpty};
  }
  return {binding.label};
}

std::optional<size_t> Panel::BindingRow(RowLook look, std::span<const Binding> bindings,
                                        SDL_JoystickID device) {
  constexpr const char* kChipIds[] = {"##first", "##second"};
  const ImRect row = NextRow();
  // Needs at least one binding, since the size is unsigned, and at most as many as there are chip
  // ids.
  const size_t last = bindings.size() - 1;
  const auto box = [&](size_t index) {
    return RowValueBox(row, last == 0 ? kWideChipWidth : kPairedChipWidth,
                       kControlsRowGap + (last - index) * kPairedChipPitch);
  };

  // The chips are named alike in every row, so each row gets an id scope of its own. Not the
  // count of stops: a row that is only shown adds none, and its chips would share the next's ids.
  ImGui::PushID(binding_rows_++);
  std::array<BindingChipSpec, std::size(kChipIds)> chips;
  // The looks are settled before anything is drawn, because the row's frame lies under the chips
  // and depends on them.
  for (size_t i = 0; i <= last; ++i) {
    chips[i] = ChipFor(bindings[i]);
    if (chips[i].look == ChipLook::kDisabled) continue;
    look.highlighted |= chips[i].look == ChipLook::kCapturing;
    look.focused |= IsNavCursorOn(ImGui::GetID(kChipIds[i]));
  }
  ControlsRowBase(row, box(0).Min.x, look);

  std::optional<size_t> cleared;
  for (size_t i = 0; i <= last; ++i) {
    const ItemState item = BindingChip(kChipIds[i], box(i), chips[i]);
    if (item.pressed) {
      // The looks were settled above, so a capture started here shows from the next frame on.
      state.capture.Toggle(bindings[i].target, device);
    } else if (chips[i].look == ChipLook::kNormal && ClearRequested(item)) {
      cleared = i;
      changed = true;
    }
  }
  if (chips[0].look != ChipLook::kDisabled) {
    // Before PopID, as the ids depend on the row's scope. With one chip both ends are the same id.
    controls_row_ids.push_back({ImGui::GetID(kChipIds[0]), ImGui::GetID(kChipIds[last])});
  }
  ImGui::PopID();
  return cleared;
}

}  // namespace launcher
