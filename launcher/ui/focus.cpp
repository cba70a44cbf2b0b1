#include "launcher/ui/focus.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "launcher/ui/colors.h"
#include "launcher/ui/scale.h"
#include "launcher/ui/shapes.h"
#include "platform/desktop.h"

namespace launcher {
namespace {

constexpr int kRequestLifetimeFrames = 3;
constexpr float kRingGap = 4;
constexpr float kRingThickness = 2;
constexpr ImU32 kHighlightColor = 0x0fffffff;
constexpr double kSlideSeconds = 0.12;
constexpr double kStaleRingSeconds = 0.25;
constexpr double kFadeSeconds = 0.16;
constexpr double kAnimationSettingSeconds = 1;

constexpr ImGuiKey kNavigationButtons[] = {
    ImGuiKey_GamepadDpadUp,    ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadDpadLeft,
    ImGuiKey_GamepadDpadRight, ImGuiKey_GamepadFaceDown, ImGuiKey_GamepadFaceRight,
    ImGuiKey_GamepadFaceLeft,  ImGuiKey_GamepadFaceUp,   ImGuiKey_GamepadL1,
    ImGuiKey_GamepadR1,        ImGuiKey_GamepadStart,    ImGuiKey_GamepadBack};
constexpr ImGuiKey kStickClicks[] = {ImGuiKey_GamepadL3, ImGuiKey_GamepadR3};
constexpr ImGuiKey kStickDirections[] = {ImGuiKey_GamepadLStickUp, ImGuiKey_GamepadLStickDown,
                                         ImGuiKey_GamepadLStickLeft, ImGuiKey_GamepadLStickRight};

struct FocusRequest {
  ImGuiID id = 0;
  bool show_ring = false;
  int frames_waited = 0;
};

// What ImGui needs to move from an item when the item is not being drawn.
struct DrawnItem {
  ImGuiID id;
  ImGuiWindow* window;
  ImRect rect;
  ImGuiNavLayer layer;
  ImGuiID focus_scope;
};

struct Ring {
  ImGuiID id;
  ImRect rect;
  float rounding;  // Screen pixels.
  ImRect clip;
  double time;  // When it was drawn; for a slide's origin, when the slide began.
};

struct FocusState {
  bool scanning = false;
  ImGuiID first_item = 0;
  std::vector<DrawnItem> drawn_items;  // Those that can take the focus, since the scan began.
  FocusRequest request;
  ImGuiID captured = 0;

  std::optional<Ring> recorded_ring;
  std::optional<Ring> previous_ring;
  std::optional<Ring> slide_origin;
  std::optional<double> fade_start;

  bool animations = true;
  std::optional<double> animations_read_at;
};

FocusState state;

template <size_t kCount>
bool AnyKeyDown(const ImGuiKey (&keys)[kCount]) {
  return std::ranges::any_of(keys, [](ImGuiKey key) { return ImGui::IsKeyDown(key); });
}

// What is left of an ease-out cubic at `progress`: 1 at its start, 0 at its end.
float EaseOutRemainder(double progress) {
  const auto left = static_cast<float>(1 - std::clamp(progress, 0.0, 1.0));
  return left * left * left;
}

// An item that another holds with the mouse or a key cannot take the focus.
bool MayTakeFocus(ImGuiID id) {
  const ImGuiID active = ImGui::GetActiveID();
  return active == 0 || active == id;
}

void GrantFocusRequest(ImGuiID id, const ImRect& rect) {
  if (id != state.request.id || !MayTakeFocus(id)) return;

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::SetFocusID(id, window);
  if (std::exchange(state.request, {}).show_ring) ImGui::SetNavCursorVisible(true);
  ImGui::ScrollToRect(window, rect, ImGuiScrollFlags_KeepVisibleEdgeY);
}

// ImGui also activates with the top face button, which carries an action of our own.
bool OtherFaceButtonActivated() {
  return (ImGui::IsKeyDown(ImGuiKey_GamepadFaceUp) || ImGui::IsKeyDown(ImGuiKey_GamepadFaceLeft)) &&
         !ImGui::IsKeyDown(ImGuiKey_GamepadFaceDown);
}

bool ShowsFocus(ImGuiID id) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.NavId == id && g.NavCursorVisible && g.NavWindow &&
         g.NavWindow->RootWindow == g.CurrentWindow->RootWindow;
}

void RecordRing(const ImRect& rect, float rounding, float growth) {
  const ImDrawList* list = ImGui::GetWindowDrawList();
  state.recorded_ring = Ring{.id = ImGui::GetFocusID(),
                             .rect = Grown(rect, growth),
                             .rounding = std::max(Scaled(rounding + growth), 0.f),
                             .clip = {list->GetClipRectMin(), list->GetClipRectMax()},
                             .time = ImGui::GetTime()};
}

// The ring on its way from the item that it left to `target`.
Ring SlideTowards(const Ring& target) {
  const std::optional<Ring>& previous = state.previous_ring;
  if (previous && previous->id != target.id && target.time - previous->time < kStaleRingSeconds &&
      AnimationsEnabled()) {
    state.slide_origin = previous;
    state.slide_origin->time = target.time;
  }
  if (!state.slide_origin) return target;

  const Ring origin = *state.slide_origin;
  const double progress = (target.time - origin.time) / kSlideSeconds;
  if (progress >= 1) {
    state.slide_origin.reset();
    return target;
  }
  const float eased = 1 - EaseOutRemainder(progress);
  Ring ring = target;
  ring.rect = {ImLerp(origin.rect.Min, target.rect.Min, eased),
               ImLerp(origin.rect.Max, target.rect.Max, eased)};
  ring.rounding = ImLerp(origin.rounding, target.rounding, eased);
  ring.clip.Add(origin.clip);
  return ring;
}

// Writes ImGui's navigation state itself, as nothing ImGui offers does this for an item already
// drawn. Its public SetKeyboardFocusHere and SetItemDefaultFocus act on the next item that the
// window being drawn submits, which is a frame too late (see RequestFocus), and its SetFocusID
// takes the layer and focus scope from the window being drawn, which here is not the item's.
// So this is SetFocusID's body, fed with what was kept when the item was drawn.
void FocusDrawnItem(const DrawnItem& item) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.NavWindow != item.window) ImGui::SetNavWindow(item.window);
  ImGui::SetNavID(item.id, item.layer, item.focus_scope,
                  ImGui::WindowRectAbsToRel(item.window, item.rect));
  const bool moved_by_keys =
      g.ActiveIdSource == ImGuiInputSource_Keyboard || g.ActiveIdSource == ImGuiInputSource_Gamepad;
  if (moved_by_keys) g.NavHighlightItemUnderNav = true;
}

}  // namespace

ItemState ItemBehaviorId(ImGuiID id, const ImRect& rect, bool enabled) {
  ItemState item;
  if (!enabled) {
    ImGui::ItemAdd(rect, 0);
    return item;
  }
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool navigable = !(g.CurrentItemFlags & ImGuiItemFlags_NoNav);
  if (state.scanning && navigable) {
    if (state.first_item == 0) state.first_item = id;
    ImGuiWindow* window = g.CurrentWindow;
    state.drawn_items.push_back({.id = id,
                                 .window = window,
                                 .rect = rect,
                                 .layer = window->DC.NavLayerCurrent,
                                 .focus_scope = g.CurrentFocusScopeId});
  }

  const bool visible = ImGui::ItemAdd(rect, id);
  GrantFocusRequest(id, rect);  // Even when clipped: the request scrolls the item into view.
  if (!visible) return item;

  item.pressed =
      ImGui::ButtonBehavior(rect, id, &item.hovered, &item.held) && !OtherFaceButtonActivated();
  item.focused = ShowsFocus(id);
  if (item.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return item;
}

ItemState ItemBehavior(const char* label, const ImRect& rect, bool enabled) {
  return ItemBehaviorId(ImGui::GetID(label), rect, enabled);
}

bool ActivatedWithoutMouse() {
  // A click activates on release, when the button is neither down nor freshly clicked.
  return !ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
         !ImGui::IsMouseReleased(ImGuiMouseButton_Left);
}

bool AnyPopupOpen() {
  return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
}

bool AnyGamepadButtonDown() {
  return AnyKeyDown(kNavigationButtons) || AnyKeyDown(kStickClicks);
}

bool GamepadButtonHeldOver() {
  return AnyGamepadButtonDown() &&
         !(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);
}

bool AnyNavigationButtonHeld() {
  return AnyKeyDown(kNavigationButtons) || AnyKeyDown(kStickDirections);
}

ImGuiDir PendingNavigationMove() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.NavMoveSubmitted ? g.NavMoveDir : ImGuiDir_None;
}

void RequestFocus(ImGuiID id, bool show_ring) {
  state.request = {.id = id, .show_ring = show_ring};
  // An item drawn in this frame takes the focus at once, so that the next frame's keys move from
  // it. Its next drawing comes too late for them: ImGui has by then begun a move from the old
  // item, and drops that move when the focus goes into another window.
  const auto item = std::ranges::find(state.drawn_items, id, &DrawnItem::id);
  if (item == state.drawn_items.end() || !MayTakeFocus(id)) return;

  FocusDrawnItem(*item);
  if (show_ring) ImGui::SetNavCursorVisible(true);
  ImGui::ScrollToRect(item->window, item->rect, ImGuiScrollFlags_KeepVisibleEdgeY);
}

bool HasFocusRequest() {
  return state.request.id != 0;
}

ImGuiID FocusRequestId() {
  return state.request.id;
}

void BeginFocusScan() {
  // ImGui would take a tap of X or Alt for the way to a menu bar, and leave the scroll area for it.
  ImGui::GetCurrentContext()->NavWindowingToggleLayer = false;
  if (HasFocusRequest() && !ImGui::IsAnyItemActive() &&
      ++state.request.frames_waited > kRequestLifetimeFrames) {
    state.request = {};
  }
  state.scanning = true;
  state.first_item = 0;
  state.drawn_items.clear();
}

ImGuiID EndFocusScan() {
  state.scanning = false;
  return state.first_item;
}

void SetCapturedItem(ImGuiID id) {
  state.captured = id;
}

bool HasCapturedItem() {
  if (state.captured != ImGui::GetFocusID()) state.captured = 0;
  return state.captured != 0;
}

bool IsCapturedItem(ImGuiID id) {
  return HasCapturedItem() && state.captured == id;
}

int CapturedLeftRight(ImGuiID id) {
  if (!IsCapturedItem(id) || !ImGui::GetCurrentContext()->NavMoveSubmitted) return 0;
  const ImGuiDir move = PendingNavigationMove();
  ImGui::NavMoveRequestCancel();
  if (move == ImGuiDir_Left) return -1;
  return move == ImGuiDir_Right ? +1 : 0;
}

void SetFocusRing(const ImRect& rect, float rounding) {
  RecordRing(rect, rounding, kRingGap);
}

void DrawFocusHighlight(const ImRect& rect, float rounding) {
  FillRect(rect, kHighlightColor, rounding);
  RecordRing(rect, rounding, -1);
}

void DrawFocusRing() {
  const std::optional<Ring> recorded = std::exchange(state.recorded_ring, std::nullopt);
  if (!recorded) {
    state.previous_ring.reset();
    state.slide_origin.reset();
    return;
  }
  const Ring ring = SlideTowards(*recorded);
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->PushClipRect(ring.clip.Min, ring.clip.Max);
  list->AddRect(Snap(ring.rect.Min), Snap(ring.rect.Max), color::kWhite, ring.rounding,
                ImDrawFlags_None, LinePixels(kRingThickness));
  list->PopClipRect();
  state.previous_ring = ring;
}

void StartPageFade() {
  state.fade_start.reset();
  if (AnimationsEnabled()) state.fade_start = ImGui::GetTime();
}

void DrawPageFade(const ImRect& rect, ImU32 color) {
  if (!state.fade_start) return;
  const double progress = (ImGui::GetTime() - *state.fade_start) / kFadeSeconds;
  if (progress >= 1) {
    state.fade_start.reset();
    return;
  }
  ImGui::GetForegroundDrawList()->AddRectFilled(rect.Min, rect.Max,
                                                WithAlpha(color, EaseOutRemainder(progress)));
}

bool IsAnimating() {
  return state.fade_start || state.slide_origin;
}

bool AnimationsEnabled() {
  const double now = ImGui::GetTime();
  if (!state.animations_read_at || now - *state.animations_read_at > kAnimationSettingSeconds) {
    state.animations_read_at = now;
    state.animations = platform::DesktopAnimationsEnabled();
  }
  return state.animations;
}

void ResetFocus() {
  state = {};
}

}  // namespace launcher
