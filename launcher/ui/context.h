// An ImGui context, set up the way the kit expects it. Only one exists at a time.
#pragma once

#include <imgui.h>

namespace launcher {

class UiContext {
 public:
  // Becomes the current context. Fonts (fonts.h) and a back end come next.
  UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;
  ~UiContext();
};

// Sets the UI scale for a window of this many pixels. Call it before each frame.
void FitUiToWindow(ImVec2 pixels);

}  // namespace launcher
