/*
 * Divides the window into header, page and footer, and opens the ImGui windows that cover it. The
 * page's rectangle is computed from the scaled band heights, and the header and footer take their
 * edges from it, so the bands meet without a gap. Modal ties a popup's Begin and End to its own
 * lifetime.
 */
#include "launcher/app/window_layout.h"

#include "launcher/ui/kit.h"

namespace launcher {
namespace {

constexpr float kHeaderHeight = 72;
constexpr float kFooterHeight = 52;
constexpr ImVec2 kArtworkAnchor{0.8f, 1};
constexpr ImU32 kArtworkDimColor = 0xff0a0808;

constexpr ImGuiWindowFlags kBareWindow =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;

// ImGui applies these to the next window begun, so call this directly before Begin.
void CoverWindowWithNext() {
  ImGui::SetNextWindowPos(WindowRect().Min);
  ImGui::SetNextWindowSize(WindowRect().GetSize());
}

void DrawBackdrop(float artwork_alpha) {
  FillRect(WindowRect(), color::kBackground);
  DrawArtwork(WindowRect(), kArtworkAnchor, artwork_alpha);
}

}  // namespace

ImRect WindowRect() {
  const ImGuiViewport& viewport = *ImGui::GetMainViewport();
  return {viewport.Pos, viewport.Pos + viewport.Size};
}

ImRect PageRect() {
  return PageRectIn(WindowRect());
}

ImRect PageRectIn(const ImRect& window) {
  return {window.Min + ImVec2(0, Snap(Scaled(kHeaderHeight))),
          window.Max - ImVec2(0, Snap(Scaled(kFooterHeight)))};
}

ImRect HeaderRect() {
  return {WindowRect().Min, PageRect().GetTR()};
}

ImRect FooterRect() {
  return {PageRect().GetBL(), WindowRect().Max};
}

void DrawPlayBackdrop(float dim) {
  DrawBackdrop(1);
  if (dim > 0) FillRect(WindowRect(), WithAlpha(kArtworkDimColor, dim));
}

void DrawPageBackdrop() {
  DrawBackdrop(0.04f);
}

void BeginCanvas(const char* id) {
  CoverWindowWithNext();
  // Without the last flag, a click on the page would raise this window above the others.
  ImGui::Begin(id, nullptr, kBareWindow | ImGuiWindowFlags_NoBringToFrontOnFocus);
}

void BeginTopLayer(const char* id) {
  CoverWindowWithNext();
  ImGui::Begin(id, nullptr,
               kBareWindow | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing);
  // Repeated at each call, since a window that appeared later would otherwise lie above this one.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

// IsPopupOpen is asked before OpenPopup, or first_frame_ would never be true. It stays true while
// the dialog waits for its turn.
Modal::Modal(const char* id, ImU32 dim)
    : area_(WindowRect().Min, PageRect().Max), first_frame_(!ImGui::IsPopupOpen(id)) {
  // Opening a popup would close another of its level, which would open again in the next frame, and
  // so on. The later dialog waits its turn instead.
  if (first_frame_) ImGui::OpenPopup(id, ImGuiPopupFlags_NoOpenOverExistingPopup);
  CoverWindowWithNext();
  begun_ = ImGui::BeginPopupModal(id, nullptr, kBareWindow);
  if (begun_) FillRect(area_, dim);
}

Modal::~Modal() {
  // ImGui allows EndPopup only after a Begin that returned true.
  if (begun_) ImGui::EndPopup();
}

bool Modal::Dismissed(const ImRect& panel) const {
  const ImVec2 mouse = ImGui::GetMousePos();
  // A click on the footer does not dismiss: area_ ends at the page's lower edge.
  const bool clicked_outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                               area_.Contains(mouse) && !panel.Contains(mouse);
  return !first_frame_ && (clicked_outside || ActionPressed(GlyphAction::kBack));
}

void Modal::Close() {
  // Acts on the popup being drawn, so call it while the Modal is alive and begun.
  ImGui::CloseCurrentPopup();
}

}  // namespace launcher
