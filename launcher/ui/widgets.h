// Buttons, the switch, the text field, chips and the scroll area. Each is called once a frame for
// each instance; ids follow ImGui's id stack and begin with "##".
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

#include "launcher/ui/focus.h"
#include "launcher/ui/glyphs.h"
#include "launcher/ui/icons.h"
#include "launcher/ui/typography.h"

namespace launcher {

enum class ButtonKind {
  kPrimary = 0,        // Accent fill.
  kSecondary = 1,      // Grey outline.
  kDanger = 2,         // Red outline and label.
  kDangerNeutral = 3,  // Red outline and icon, light label.
  kInert = 4,          // Looks and behaves as if disabled.
};

struct ButtonStyle {
  ButtonKind kind = ButtonKind::kSecondary;
  TextStyle text = {Font::kSemiBold, 16};
  float height = 44;
  float padding = 20;  // Left and right of the content, at the natural width.
  float rounding = 12;
  IconId icon = IconId::kNone;
  float icon_size = 18;
  float icon_stroke = 2;
  bool icon_filled = false;
  bool icon_after = false;
  float icon_gap = 8;
};

float ButtonWidth(const ButtonStyle& style, std::string_view label);

// True when pressed. `width` is in screen pixels; 0 is the natural width.
bool Button(const char* id, ImVec2 pos, const ButtonStyle& style, std::string_view label,
            bool enabled = true, float width = 0);

// A button that shows its action's glyph before the label. The glyph is only a picture: the caller
// tests ActionPressed.
struct GlyphButtonStyle {
  ButtonKind kind = ButtonKind::kPrimary;  // Primary, secondary or danger.
  std::optional<GlyphAction> glyph = GlyphAction::kConfirm;
  TextStyle text = {Font::kSemiBold, 16};
  float height = 48;
  float padding = 22;
  float rounding = 12;
  float glyph_size = 22;
  float glyph_gap = 10;
};

float GlyphButtonWidth(const GlyphButtonStyle& style, std::string_view label);
ItemState GlyphButton(const char* id, ImVec2 pos, const GlyphButtonStyle& style,
                      std::string_view label, bool enabled = true);

// Text followed by an arrow. True when pressed.
bool LinkButton(const char* id, ImVec2 pos, std::string_view label, float size);

inline constexpr ImVec2 kToggleSize{52, 30};

// An on/off switch; true when pressed. A press flips `*value`, or sets it when `mixed`. A switch
// whose row takes the focus is not `navigable`.
bool Toggle(const char* id, ImVec2 pos, bool* value, bool enabled = true, bool mixed = false,
            bool navigable = true);

// The switch's look alone, for rows that handle the press themselves.
void DrawToggleSwitch(ImVec2 pos, bool on, bool enabled = true, bool mixed = false,
                      bool hovered = false);

// One line of at most `max_chars` characters; `hint` shows while it is empty. True when `*value`
// changed.
bool TextField(const char* id, const ImRect& rect, std::string* value, size_t max_chars,
               std::string_view hint);

float ChipWidth(std::string_view text);
// `pos` is the middle of the chip's left edge.
void DrawChip(ImVec2 pos, std::string_view text, bool highlighted = false);

// A scrolling region whose items navigate as if they were the page's own. Its content starts at
// ImGui::GetCursorScreenPos(); ImGui::Dummy() tells it how large the content is.
void BeginScrollArea(const char* id, const ImRect& rect);
void EndScrollArea();

// A popup at `rect` that draws itself: ImGui gives it no padding, border, rounding or background.
// When true, pair with ImGui::EndPopup.
bool BeginBarePopup(const char* id, const ImRect& rect);

// A row of a list on which other items may lie: its focus ring, or its hover and the rule under it.
ItemState ListRowBehavior(ImGuiID id, const ImRect& rect, bool enabled);

// The red button that deletes what a row shows.
inline constexpr ButtonStyle kRowDeleteButton{.kind = ButtonKind::kDanger,
                                              .text = {Font::kSemiBold, 14},
                                              .height = 34,
                                              .padding = 14,
                                              .rounding = 10,
                                              .icon = IconId::kTrash,
                                              .icon_size = 16};

}  // namespace launcher
