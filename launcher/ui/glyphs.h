// The launcher's seven actions: whether one was pressed, and the picture of the button or key that
// the player presses for it.
#pragma once

#include <imgui.h>

#include <string_view>

namespace launcher {

// Named after the Xbox controller; the keyboard's key is in the comment.
enum class GlyphAction {
  kConfirm = 0,        // Enter
  kBack = 1,           // Escape
  kX = 2,              // F
  kY = 3,              // R
  kLeftShoulder = 4,   // Q
  kRightShoulder = 5,  // E
  kView = 6,           // P
};

enum class GlyphStyle { kXbox = 0, kPlayStation = 1, kNintendo = 2, kKeyboard = 3 };

// `view_label` is what this controller calls its view button; it must outlive its use.
void SetGlyphStyle(GlyphStyle style, std::string_view view_label);
GlyphStyle GlyphStyleNow();

// The width in screen pixels of a glyph that is `size` high.
float GlyphWidth(GlyphAction action, float size);

// `pos` is the top left. `on_accent` is the dark variant for an accent-filled button.
void DrawGlyph(GlyphAction action, ImVec2 pos, float size, bool on_accent = false);

// The action's button or key went down in this frame. While text is being typed, only Escape counts
// among the keys.
bool ActionPressed(GlyphAction action);

// Either Enter key went down in this frame, also while text is being typed.
bool EnterPressed();

// ImGui takes Enter only while the focus ring shows. Until then, a page whose hints promise Enter
// presses its default item when this is true.
bool EnterPressedWithoutRing();

}  // namespace launcher
