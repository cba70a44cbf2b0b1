#include "platform/ui_renderer.h"

#include <SDL3/SDL.h>
#include <d3d11.h>
#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Every texture the launcher releases, and the renderer itself, must let go of the device: a device
// that outlives the launcher keeps its threads running into the process's exit.
TEST(UiRendererTest, ReleasedTexturesAndTheRendererLeaveTheDeviceUnreferenced) {
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("renderer", 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ImGui::CreateContext();
  auto renderer = UiRenderer::Create(window, [](std::string_view) {});
  ASSERT_NE(renderer, nullptr);

  const Image image = Image::Blank(2, 2);
  std::vector<ImTextureID> textures;
  for (int i = 0; i < 9; ++i) textures.push_back(renderer->CreateTextureRgba(image));
  ASSERT_NE(textures.front(), ImTextureID_Invalid);
  ID3D11Device* device = nullptr;  // Our one reference, counted below.
  reinterpret_cast<ID3D11ShaderResourceView*>(textures.front())->GetDevice(&device);
  ASSERT_NE(device, nullptr);

  // Half of them go with a drawn frame, the rest with the renderer.
  for (size_t i = 0; i < textures.size(); ++i) {
    renderer->ReleaseTexture(textures[i]);
    if (i == textures.size() / 2) {
      renderer->NewFrame();
      ImGui::NewFrame();
      ImGui::Render();
      renderer->PresentFrame(0);
    }
  }
  renderer.reset();
  ImGui::DestroyContext();
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_EQ(device->Release(), 0u);
}

}  // namespace
}  // namespace platform
