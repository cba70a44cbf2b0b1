// The debug overlay, the console and the settings window.
#include <imgui.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/virtual_memory.h"
#include "qor/log_capture_sink.h"
#include "qor/system/kernel_state.h"
#include "qor/system/vblank_ticker.h"
#include "qor/ui/dialogs.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/support/strings.h"

namespace qor::ui {
namespace {

constexpr float kMargin = 12;

void DrawTextEditor(const cvar::FlagEntry& flag, const std::string& value) {
  char text[512] = {};
  // Copies at most 511 bytes. std::string::copy adds no terminator, so the zeroed array supplies
  // it.
  value.copy(text, sizeof text - 1);
  // The buffer is filled from the flag in each frame while ImGui keeps the text being typed. The
  // flag changes on Enter; an edit left in another way is dropped.
  if (ImGui::InputText("##value", text, sizeof text, ImGuiInputTextFlags_EnterReturnsTrue)) {
    cvar::SetFlagByName(flag.name, text);
  }
}

void DrawEditor(const cvar::FlagEntry& flag) {
  // Read again for each frame, so a change made elsewhere shows up here.
  const std::string value = cvar::GetFlagByName(flag.name);
  ImGui::SetNextItemWidth(-FLT_MIN);
  if (flag.type == cvar::FlagType::Bool) {
    bool on = standin::ParseFlagBool(value);
    if (ImGui::Checkbox("##value", &on)) cvar::SetFlagByName(flag.name, on ? "true" : "false");
  } else if (flag.allowed.empty()) {
    DrawTextEditor(flag, value);
  } else if (ImGui::BeginCombo("##value", value.c_str())) {
    for (const std::string& choice : flag.allowed) {
      if (ImGui::Selectable(choice.c_str(), choice == value))
        cvar::SetFlagByName(flag.name, choice);
    }
    // Unlike End, EndCombo may be called only when BeginCombo returned true.
    ImGui::EndCombo();
  }
}

void DrawFlagRow(const cvar::FlagEntry& flag) {
  constexpr float kTooltipWidthInLetters = 36;
  // The editors share the label "##value", so the flag's name is what keeps their ImGui IDs apart.
  ImGui::PushID(flag.name.c_str());
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(flag.name.c_str());
  if (ImGui::BeginItemTooltip()) {
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * kTooltipWidthInLetters);
    ImGui::Text("%s\nDefault: %s", flag.description.c_str(), flag.default_text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  ImGui::TableNextColumn();
  // Flags with another lifecycle show their value but cannot be edited. The name and its tooltip
  // lie outside the disabled part and keep working.
  ImGui::BeginDisabled(flag.lifecycle != cvar::Lifecycle::kLive);
  DrawEditor(flag);
  ImGui::EndDisabled();
  ImGui::PopID();
}

// The entries in use, oldest first. Copied, so that the ring is held only briefly.
std::vector<LogCaptureSink::Entry> CopyRing(LogCaptureSink& sink) {
  const std::lock_guard lock(sink.ring_mutex);
  std::vector<LogCaptureSink::Entry> entries;
  entries.reserve(sink.count);
  for (uint64_t i = sink.count; i > 0; --i) {
    // head is one past the newest entry: with a head of 10 and a count of 3, this reads slots 7, 8
    // and 9.
    entries.push_back(sink.entries[(sink.head - i) % LogCaptureSink::kCapacity]);
  }
  return entries;
}

}  // namespace

void DebugOverlayDialog::OnDraw(ImGuiIO& io) {
  // The drawer sets no ini file, so this position applies once in a run, and after that the window
  // stays where the user moves it.
  ImGui::SetNextWindowPos({kMargin, kMargin}, ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Debug", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("Window: %.0f x %.0f, %.0f FPS", io.DisplaySize.x, io.DisplaySize.y, io.Framerate);
    // Frame statistics are optional: without a provider, this part is left out.
    if (provider_) {
      const FrameStats stats = provider_();
      ImGui::Text("Frame %.0f: %.2f ms", static_cast<double>(stats.frame_count),
                  stats.frame_time_ms);
    }
    if (const system::KernelState* kernel = system::kernel_state()) {
      ImGui::Text("Title: %08X", kernel->title_id());
      // As a double, the 64-bit count needs no length modifier that differs between platforms, and
      // it is exact up to 2^53.
      ImGui::Text("Vertical blanks: %.0f", static_cast<double>(kernel->vblank().count()));
    }
    // The shift turns bytes into MiB: 268435456 becomes 256.
    ImGui::Text("Memory: %d MiB", static_cast<int>(platform::ResidentBytes() >> 20));
  }
  ImGui::End();
}

void ConsoleDialog::OnDraw(ImGuiIO& io) {
  constexpr float kShareOfHeight = 0.3f;
  // The pivot {0, 1} anchors the bottom left corner, so the window stands just above the lower
  // edge of the display.
  ImGui::SetNextWindowPos({kMargin, io.DisplaySize.y - kMargin}, ImGuiCond_FirstUseEver, {0, 1});
  ImGui::SetNextWindowSize({io.DisplaySize.x - 2 * kMargin, io.DisplaySize.y * kShareOfHeight},
                           ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Console", nullptr, ImGuiWindowFlags_HorizontalScrollbar)) {
    // Taken before this frame's lines are added. At the end, the view follows new lines; scrolled
    // up, it stays where the reader left it.
    const bool follows_the_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    for (const LogCaptureSink::Entry& entry : CopyRing(*sink_)) {
      ImU32 color = ImGui::GetColorU32(ImGuiCol_Text);
      // Levels below info are dimmed, info keeps the normal color, and error and critical share
      // the error color.
      if (entry.level < spdlog::level::info) color = ImGui::GetColorU32(ImGuiCol_TextDisabled);
      if (entry.level == spdlog::level::warn) color = drawer().style().warning_color;
      if (entry.level > spdlog::level::warn) color = drawer().style().error_color;
      ImGui::PushStyleColor(ImGuiCol_Text, color);
      // Log text may contain percent signs, so it must not pass through a format string.
      ImGui::TextUnformatted(entry.text.c_str());
      ImGui::PopStyleColor();
    }
    if (follows_the_end) ImGui::SetScrollHereY(1);
  }
  ImGui::End();
}

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_file)
    : ImGuiDialog(drawer), config_file_(std::move(config_file)), flags_(standin::ListFlags()) {
  // OnDraw starts a heading wherever the category changes, so the flags of a category must be
  // adjacent. The stable sort keeps them in the order in which ListFlags gave them.
  std::ranges::stable_sort(flags_, {}, &cvar::FlagEntry::category);
}

void SettingsDialog::OnDraw(ImGuiIO& io) {
  constexpr ImVec2 kShareOfWindow(0.45f, 0.62f);
  ImGui::SetNextWindowPos({io.DisplaySize.x - kMargin, kMargin}, ImGuiCond_FirstUseEver, {1, 0});
  ImGui::SetNextWindowSize(io.DisplaySize * kShareOfWindow, ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Settings")) {
    ImGui::TextWrapped("Changes last for this run. To keep one, write it in %s.",
                       platform::Utf8FromPath(config_file_.filename()).c_str());
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##filter", "Search", filter_, sizeof filter_);
    if (ImGui::BeginTable("flags", 2, ImGuiTableFlags_ScrollY | ImGuiTableFlags_Resizable)) {
      // Capitals in the search text are folded, but the names are compared as they are. An empty
      // filter matches every name.
      const std::string filter = support::ToLower(filter_);
      std::string_view category;
      for (const cvar::FlagEntry& flag : flags_) {
        if (flag.name.find(filter) == std::string::npos) continue;
        // The exchange happens at the first matching flag of a category, so a category with no
        // match gets no heading. Moving on to the second column leaves that cell blank, and the
        // flag's row then begins in the first column.
        if (std::exchange(category, flag.category) != flag.category) {
          ImGui::TableNextColumn();
          ImGui::TextColored(ImColor(drawer().style().accent_color), "%s", flag.category.c_str());
          ImGui::TableNextColumn();
        }
        DrawFlagRow(flag);
      }
      ImGui::EndTable();
    }
  }
  ImGui::End();
}

}  // namespace qor::ui
