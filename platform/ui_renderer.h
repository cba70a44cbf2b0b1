#pragma once

// Draws Dear ImGui into an SDL window: through Direct3D 11 on Windows and SDL's renderer elsewhere.
// It needs no Vulkan. For the window's thread only. Link platform_ui.

#include <imgui.h>

#include <memory>
#include <string_view>

#include "platform/images.h"

struct SDL_Window;

namespace platform {

class TextureSource {
 public:
  virtual ~TextureSource() = default;

  // The image must be whole. ImTextureID_Invalid when the texture cannot be made.
  virtual ImTextureID CreateTextureRgba(const Image& image) = 0;
  // The texture lives on until the frame that is being built has been drawn.
  virtual void ReleaseTexture(ImTextureID texture) = 0;
};

class UiRenderer : public TextureSource {
 public:
  using LogFunction = void (*)(std::string_view line);

  // Also becomes the input and drawing back end of the current ImGui context, which must outlive
  // it. Null when there is no device or no swap chain; the log says why.
  static std::unique_ptr<UiRenderer> Create(SDL_Window* window, LogFunction log);

  // Call before ImGui::NewFrame.
  virtual void NewFrame() = 0;
  // Call after ImGui::Render. Clears, draws and presents, waiting for the vertical blank.
  virtual void PresentFrame(ImU32 background) = 0;

  virtual void ResizeSwapChain(Size pixels) = 0;
  // After another program has had the display to itself. `reason` is for the log.
  virtual void RemakeSwapChain(std::string_view reason) = 0;
};

}  // namespace platform
