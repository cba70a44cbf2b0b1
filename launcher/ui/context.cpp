#include "launcher/ui/context.h"

#include "launcher/ui/focus.h"
#include "launcher/ui/icons.h"
#include "launcher/ui/scale.h"

namespace launcher {

UiContext::UiContext() {
  IMGUI_CHECKVERSION();
  ImGuiContext& context = *ImGui::CreateContext();
  // ImGui's window switcher has nothing to offer here, and its button is one of our actions.
  context.ConfigNavWindowingWithGamepad = false;
  context.ConfigNavWindowingKeyNext = context.ConfigNavWindowingKeyPrev = ImGuiKey_None;

  ImGuiIO& io = context.IO;
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.ConfigNavEscapeClearFocusItem = false;  // Back needs to know where the focus is.

  // The kit draws its own focus, dimming and panels, into windows that are bare canvases.
  ImGuiStyle& style = context.Style;
  style.FontSizeBase = 16;
  style.Colors[ImGuiCol_NavCursor] = {};
  style.Colors[ImGuiCol_ModalWindowDimBg] = {};
  style.WindowPadding = {};
  style.WindowBorderSize = style.PopupBorderSize = 0;
  style.WindowRounding = style.PopupRounding = 0;

  ResetFocus();
  SetUiScale(1);
}

UiContext::~UiContext() {
  ImGui::DestroyContext();
}

void FitUiToWindow(ImVec2 pixels) {
  const float scale = UiScaleForWindow(pixels);
  if (scale == UiScale()) return;
  SetUiScale(scale);
  ClearIconCaches();
}

}  // namespace launcher
