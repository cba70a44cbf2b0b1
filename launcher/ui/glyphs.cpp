/*
 * Maps each action to a controller button and a key, tells whether either was pressed, and draws
 * the matching picture in the current style. The style and the view button's label are shared
 * state, set by SetGlyphStyle and read when a glyph is measured or drawn. DrawGlyph takes its
 * width from GlyphWidth, so a layout that measured with the same action, size and style has
 * reserved the right space. Presses do not depend on the style: button and key both count,
 * whichever picture is shown.
 */
#include "launcher/ui/glyphs.h"

#include <algorithm>
#include <cmath>

#include "launcher/ui/colors.h"
#include "launcher/ui/focus.h"
#include "launcher/ui/icons.h"
#include "launcher/ui/scale.h"
#include "launcher/ui/shapes.h"
#include "launcher/ui/typography.h"

namespace launcher {
namespace {

struct ActionInputs {
  ImGuiKey button;
  ImGuiKey key;
  // By GlyphStyle. An empty label is the controller's own name for its view button.
  std::string_view labels[4];
};

// By GlyphAction.
constexpr ActionInputs kActions[] = {
    {ImGuiKey_GamepadFaceDown, ImGuiKey_Enter, {"A", "", "B", "Enter"}},
    {ImGuiKey_GamepadFaceRight, ImGuiKey_Escape, {"B", "", "A", "Esc"}},
    {ImGuiKey_GamepadFaceLeft, ImGuiKey_F, {"X", "", "Y", "F"}},
    {ImGuiKey_GamepadFaceUp, ImGuiKey_R, {"Y", "", "X", "R"}},
    {ImGuiKey_GamepadL1, ImGuiKey_Q, {"LB", "L1", "L", "Q"}},
    {ImGuiKey_GamepadR1, ImGuiKey_E, {"RB", "R1", "R", "E"}},
    {ImGuiKey_GamepadBack, ImGuiKey_P, {"", "", "−", "P"}},
};

struct FaceButtonLook {
  ImU32 xbox_letter_color;
  IconId playstation_symbol;
  ImU32 playstation_color;
};

// By GlyphAction, for the first four.
constexpr FaceButtonLook kFaceButtons[] = {
    {color::kGreen, IconId::kPadCross, 0xffe8b27c},
    {color::kRed, IconId::kPadCircle, color::kRed},
    {color::kBlue, IconId::kPadSquare, 0xffd7a4e6},
    {color::kYellow, IconId::kPadTriangle, color::kGreen},
};

// Parts of a glyph's height.
constexpr float kLabelShare = 0.46f;
constexpr float kSymbolShare = 0.52f;
constexpr float kPaddingShare = 0.6f;
constexpr float kKeyRoundingShare = 0.25f;

constexpr ImU32 kKeyCapFill = 0x1fffffff;
constexpr ImU32 kKeyCapOutline = 0x4dffffff;

GlyphStyle current_style = GlyphStyle::kXbox;
std::string_view current_view_label = "View";

const ActionInputs& InputsOf(GlyphAction action) {
  return kActions[static_cast<int>(action)];
}

// Relies on the order of GlyphAction: the actions up to kY are the ones with an entry in
// kFaceButtons, which DrawGlyph indexes after this test.
bool IsRound(GlyphAction action) {
  return current_style != GlyphStyle::kKeyboard && action <= GlyphAction::kY;
}

// The PlayStation face buttons have empty labels too, but they never get here: GlyphWidth returns
// early for round glyphs, and DrawGlyph draws their symbol instead.
std::string_view LabelOf(GlyphAction action) {
  const std::string_view label = InputsOf(action).labels[static_cast<int>(current_style)];
  return label.empty() ? current_view_label : label;
}

TextStyle LabelStyle(float size) {
  return {Font::kBold, std::round(kLabelShare * size)};
}

void DrawPlayStationSymbol(const FaceButtonLook& look, ImVec2 center, float size) {
  // Small symbols need a heavier line to stay legible.
  const float stroke = size < 24 ? 2.8f : 2.4f;
  // The stroke is in units of the icon's 24-unit grid: at size 20 the symbol is 10.4 high, so 2.8
  // comes out as about 1.2 design pixels.
  DrawCenteredIcon(look.playstation_symbol, center, kSymbolShare * size, look.playstation_color,
                   stroke);
}

}  // namespace

void SetGlyphStyle(GlyphStyle style, std::string_view view_label) {
  current_style = style;
  current_view_label = view_label;
}

GlyphStyle GlyphStyleNow() {
  return current_style;
}

float GlyphWidth(GlyphAction action, float size) {
  if (IsRound(action)) return Scaled(size);
  // At size 20 the padding is 12 design pixels, 6 on either side of the label; a narrow label
  // still gets a square of 20.
  return std::max(Scaled(kPaddingShare * size) + TextWidth(LabelStyle(size), LabelOf(action)),
                  Scaled(size));
}

void DrawGlyph(GlyphAction action, ImVec2 pos, float size, bool on_accent) {
  const ImRect rect(pos, pos + ImVec2(GlyphWidth(action, size), Scaled(size)));
  const ImU32 body = on_accent ? color::kOnAccent : color::kRaised;
  ImU32 label_color = on_accent ? color::kAccent : color::kText;

  if (current_style == GlyphStyle::kKeyboard) {
    FillRect(rect, on_accent ? body : kKeyCapFill, kKeyRoundingShare * size);
    StrokeRect(rect, on_accent ? body : kKeyCapOutline, kKeyRoundingShare * size);
  } else if (!IsRound(action)) {
    FillRect(rect, body, size / 2);
    if (!on_accent) label_color = color::kTextTertiary;
  } else {
    FillCircle(rect.GetCenter(), size / 2, body);
    const FaceButtonLook& look = kFaceButtons[static_cast<int>(action)];
    if (current_style == GlyphStyle::kPlayStation) {
      DrawPlayStationSymbol(look, rect.GetCenter(), size);
      return;
    }
    // The letter keeps its own colour on an accent-filled button as well, in place of the one
    // chosen above.
    if (current_style == GlyphStyle::kXbox) label_color = look.xbox_letter_color;
  }
  DrawCenteredText(LabelStyle(size), rect, label_color, LabelOf(action));
}

bool ActionPressed(GlyphAction action) {
  const ActionInputs& inputs = InputsOf(action);
  // Tested ahead of the text check, so controller buttons still count while text is being typed.
  if (ImGui::IsKeyPressed(inputs.button, /*repeat=*/false)) return true;
  if (action != GlyphAction::kBack && ImGui::GetIO().WantTextInput) return false;
  return ImGui::IsKeyPressed(inputs.key, /*repeat=*/false);
}

bool EnterPressed() {
  return ImGui::IsKeyPressed(ImGuiKey_Enter, /*repeat=*/false) ||
         ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, /*repeat=*/false);
}

bool EnterPressedWithoutRing() {
  const ImGuiIO& io = ImGui::GetIO();
  // With the ring visible, ImGui activates the focused item on Enter itself, and a page that acted
  // too would handle one press twice.
  return !io.NavVisible && !io.WantTextInput && !AnyPopupOpen() && EnterPressed();
}

}  // namespace launcher
