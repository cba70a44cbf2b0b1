// What keyboard and controller navigation needs beyond ImGui's own: custom-drawn items, focus
// requests, the captured item, the sliding focus ring and the fade between pages.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace launcher {

struct ItemState {
  bool hovered = false;
  bool held = false;
  bool pressed = false;  // Clicked, or activated by key or controller, in this frame.
  bool focused = false;  // Has the focus while the ring is shown: call SetFocusRing.
};

// Submits a custom-drawn item. A disabled one takes no input and no focus.
ItemState ItemBehaviorId(ImGuiID id, const ImRect& rect, bool enabled = true);
ItemState ItemBehavior(const char* label, const ImRect& rect, bool enabled = true);

// Whether this frame's activation came from a key or a controller.
bool ActivatedWithoutMouse();

// A dialog or a menu is open, and the page under it must ignore its shortcuts.
bool AnyPopupOpen();

// Buttons only: neither triggers nor stick directions.
bool AnyGamepadButtonDown();
// A button is down whose press was meant for something else: a capture, or the game.
bool GamepadButtonHeldOver();

// Any button or left-stick direction that navigates, and so repeats while it is held.
bool AnyNavigationButtonHeld();

// The direction of the navigation move that ImGui is about to resolve in this frame, if any.
ImGuiDir PendingNavigationMove();

// Gives an item the focus: at once if the scan has seen it drawn in this frame, so that the keys of
// the next frame move from it, and in any case where it is next drawn. The request expires after
// three more frames.
void RequestFocus(ImGuiID id, bool show_ring);
bool HasFocusRequest();
ImGuiID FocusRequestId();

// The App brackets each page with these, once a frame. The result is the page's first item that
// can take the focus, or 0.
void BeginFocusScan();
ImGuiID EndFocusScan();

// The captured item keeps left and right for itself, as a value being changed does. It is released
// by SetCapturedItem(0), or when the focus leaves it.
void SetCapturedItem(ImGuiID id);
bool HasCapturedItem();
bool IsCapturedItem(ImGuiID id);
// While `id` is captured, swallows this frame's move: -1 for left, +1 for right, otherwise 0.
int CapturedLeftRight(ImGuiID id);

// Puts this frame's ring around `rect`.
void SetFocusRing(const ImRect& rect, float rounding);
// For rows: a faint fill, and the ring just inside `rect`.
void DrawFocusHighlight(const ImRect& rect, float rounding);
// Once a frame, after everything else.
void DrawFocusRing();

void StartPageFade();
void DrawPageFade(const ImRect& rect, ImU32 color);

// A fade or a slide of the ring is under way.
bool IsAnimating();
// The desktop's setting, read again every second.
bool AnimationsEnabled();

// Forgets all of the above, as a new ImGui context does.
void ResetFocus();

}  // namespace launcher
