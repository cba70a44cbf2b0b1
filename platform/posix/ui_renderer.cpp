/*
 * Draws ImGui's output with SDL's own renderer. A frame starts with NewFrame and ends with
 * PresentFrame, which draws what ImGui has finished by then. Textures given up in between stay
 * alive until that drawing is done.
 */
#include "platform/ui_renderer.h"

#include <SDL3/SDL.h>
#include <fmt/core.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include <vector>

namespace platform {
namespace {

class SdlUiRenderer final : public UiRenderer {
 public:
  SdlUiRenderer(SDL_Window* window, SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_SetRenderVSync(renderer_, 1);
    ImGui_ImplSDL3_InitForSDLRenderer(window, renderer_);
    ImGui_ImplSDLRenderer3_Init(renderer_);
  }

  ~SdlUiRenderer() override {
    // The back ends still use the renderer while they shut down, so it is destroyed after them.
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    SDL_DestroyRenderer(renderer_);  // With all of its textures.
  }

  ImTextureID CreateTextureRgba(const Image& image) override {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!texture) return ImTextureID_Invalid;
    SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.row_bytes());
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return reinterpret_cast<ImTextureID>(texture);
  }

  void ReleaseTexture(ImTextureID texture) override {
    // Draw data built for the current frame may still name this texture; destroying it here would
    // leave PresentFrame with a dangling pointer.
    released_.push_back(reinterpret_cast<SDL_Texture*>(texture));
  }

  void NewFrame() override {
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
  }

  void PresentFrame(ImU32 background) override {
    const ImVec4 clear = ImGui::ColorConvertU32ToFloat4(background);
    const ImVec2 density = ImGui::GetIO().DisplayFramebufferScale;  // Above 1 under Wayland.
    // ImGui's coordinates are in window units, the renderer's in pixels: at a density of 2, a box
    // 100 units wide covers 200 pixels.
    SDL_SetRenderScale(renderer_, density.x, density.y);
    SDL_SetRenderDrawColorFloat(renderer_, clear.x, clear.y, clear.z, clear.w);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer_);
    SDL_RenderPresent(renderer_);

    for (SDL_Texture* texture : released_) SDL_DestroyTexture(texture);
    released_.clear();
  }

  // SDL keeps its buffers in step with the window by itself.
  void ResizeSwapChain(Size) override {}
  void RemakeSwapChain(std::string_view) override {}

 private:
  SDL_Renderer* renderer_;
  // Emptied at the end of each PresentFrame; what is still here at destruction goes with the
  // renderer.
  std::vector<SDL_Texture*> released_;
};

}  // namespace

// Null when SDL can make no renderer, with the reason in the log. The result owns the renderer but
// not the window.
std::unique_ptr<UiRenderer> UiRenderer::Create(SDL_Window* window, LogFunction log) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, nullptr);
  if (!renderer) {
    log(fmt::format("SDL renderer: none ({})", SDL_GetError()));
    return nullptr;
  }
  log(fmt::format("SDL renderer: {}", SDL_GetRendererName(renderer)));
  return std::make_unique<SdlUiRenderer>(window, renderer);
}

}  // namespace platform
