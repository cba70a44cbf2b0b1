/*
 * Draws Dear ImGui frames into an SDL window with Direct3D 11. Create builds the device, then the
 * swap chain, then the ImGui backends, and returns null if either of the first two fails. For a
 * frame, NewFrame prepares the backends and PresentFrame clears, draws, presents and times the
 * result. A Present that hangs makes the renderer replace its swap chain, while the device and
 * textures stay. The view of the back buffer has to go before a chain is resized or replaced, and
 * is made anew afterwards.
 */
#include "platform/ui_renderer.h"

#include "platform/windows/win32.h"

#include <SDL3/SDL_video.h>
#include <d3d11.h>
#include <dxgi1_2.h>
#include <fmt/core.h>
#include <imgui_impl_dx11.h>
#include <imgui_impl_sdl3.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <vector>

#include "platform/desktop.h"

namespace platform {
namespace {

using Microsoft::WRL::ComPtr;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Tried in this order, so the device gets the highest level it supports.
constexpr D3D_FEATURE_LEVEL kFeatureLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                D3D_FEATURE_LEVEL_10_0};
constexpr DXGI_FORMAT kFormat = DXGI_FORMAT_R8G8B8A8_UNORM;

// A Present slower than this is counted and logged at most once per interval; from kStuckPresent
// on, the swap chain is also made again, with a pause between attempts.
constexpr auto kSlowPresent = 100ms;
constexpr auto kSlowPresentLineInterval = 1s;
constexpr auto kStuckPresent = 500ms;
constexpr auto kRemakeInterval = 5s;

uint32_t Code(HRESULT result) {
  // Failure codes are negative as signed numbers: 0x887A0005 would print as -7785FFFB.
  return static_cast<uint32_t>(result);
}

class D3D11UiRenderer final : public UiRenderer {
 public:
  D3D11UiRenderer(SDL_Window* window, LogFunction log)
      : window_(window), hwnd_(static_cast<HWND>(NativeWindowOf(window))), log_(log) {}

  ~D3D11UiRenderer() override {
    // The backends are shut down here, before the members release the device that they use.
    // Nothing was attached if Start failed.
    if (!attached_) return;
    ImGui_ImplDX11_Shutdown();
    ImGui_ImplSDL3_Shutdown();
  }

  bool Start() {
    if (!CreateD3D11Device() || !CreateSwapChain()) return false;
    ImGui_ImplSDL3_InitForD3D(window_);
    ImGui_ImplDX11_Init(device_.Get(), context_.Get());
    attached_ = true;
    return true;
  }

  ImTextureID CreateTextureRgba(const Image& image) override {
    D3D11_TEXTURE2D_DESC description{};
    description.Width = image.width;
    description.Height = image.height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = kFormat;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_IMMUTABLE;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // An immutable texture has to get its pixels at creation. The second value is the distance in
    // bytes between rows.
    const D3D11_SUBRESOURCE_DATA data{image.pixels.data(), static_cast<UINT>(image.row_bytes()), 0};

    ComPtr<ID3D11Texture2D> texture;
    ID3D11ShaderResourceView* view = nullptr;
    if (FAILED(device_->CreateTexture2D(&description, &data, &texture)) ||
        FAILED(device_->CreateShaderResourceView(texture.Get(), nullptr, &view))) {
      return ImTextureID_Invalid;
    }
    // The view keeps the texture alive, so the local reference can go. The caller holds the view's
    // one reference until ReleaseTexture.
    return reinterpret_cast<ImTextureID>(view);
  }

  // Takes over the reference that CreateTextureRgba handed out. Not through Attach, which adds a
  // reference of its own in MinGW's ComPtr and none in Microsoft's.
  void ReleaseTexture(ImTextureID texture) override {
    *released_.emplace_back().GetAddressOf() = reinterpret_cast<ID3D11ShaderResourceView*>(texture);
  }

  void NewFrame() override {
    ImGui_ImplDX11_NewFrame();
    ImGui_ImplSDL3_NewFrame();
  }

  void PresentFrame(ImU32 background) override {
    ClearBackBuffer(background);
    ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
    // Not earlier: the draw data just rendered may still use textures released during this frame.
    released_.clear();
    // Empty after a failed remake; frames are then skipped until RemakeSwapChain succeeds.
    if (!swap_chain_) return;

    const Clock::time_point start = Clock::now();
    // Waits for the next vertical blank, so some 17 ms is normal at 60 Hz.
    const HRESULT result = swap_chain_->Present(/*SyncInterval=*/1, 0);
    const Clock::time_point end = Clock::now();
    // This can replace swap_chain_ or leave it empty, so nothing after it uses the chain.
    WatchPresentTime(end - start, end);
    LogChangedResult(result);
  }

  void ResizeSwapChain(Size pixels) override {
    // A minimized window has no area; its old buffers stay.
    if (pixels.width < 1 || pixels.height < 1 || !swap_chain_) return;
    // ResizeBuffers fails while anything still refers to a back buffer, and both this view and the
    // context's binding do.
    back_buffer_.Reset();
    context_->OMSetRenderTargets(0, nullptr, nullptr);
    const HRESULT result =
        swap_chain_->ResizeBuffers(0, pixels.width, pixels.height, DXGI_FORMAT_UNKNOWN, 0);
    if (FAILED(result)) {
      Log("resizing to {}x{} failed (0x{:08X})", pixels.width, pixels.height, Code(result));
    }
    // Needed after a failure too, since the old buffers are still there and their view is gone.
    CreateBackBufferView();
  }

  void RemakeSwapChain(std::string_view reason) override {
    back_buffer_.Reset();
    swap_chain_.Reset();
    // A window takes one flip-model chain at a time, and the old one goes only with these.
    context_->ClearState();
    context_->Flush();
    const bool made = CreateSwapChain();
    Log("the swap chain {} again ({})", made ? "made" : "could not be made", reason);
  }

 private:
  template <typename... Values>
  void Log(fmt::format_string<Values...> format, Values&&... values) const {
    log_("Direct3D 11: " + fmt::format(format, std::forward<Values>(values)...));
  }

  ComPtr<IDXGIAdapter> Adapter() const {
    ComPtr<IDXGIDevice> dxgi_device;
    ComPtr<IDXGIAdapter> adapter;
    // The adapter behind the device, or empty if it cannot be found.
    if (SUCCEEDED(device_.As(&dxgi_device))) dxgi_device->GetAdapter(&adapter);
    return adapter;
  }

  bool CreateD3D11Device() {
    HRESULT result = E_FAIL;
    // WARP, the software renderer, takes over where no hardware device can be made.
    for (const D3D_DRIVER_TYPE driver : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
      result =
          D3D11CreateDevice(nullptr, driver, nullptr, 0, kFeatureLevels, std::size(kFeatureLevels),
                            D3D11_SDK_VERSION, &device_, nullptr, &context_);
      if (SUCCEEDED(result)) break;
    }
    if (FAILED(result)) {
      Log("no device (0x{:08X})", Code(result));
      return false;
    }
    DXGI_ADAPTER_DESC description;
    if (const auto adapter = Adapter(); adapter && SUCCEEDED(adapter->GetDesc(&description))) {
      Log("{}, feature level {:X}", Utf8FromWide(description.Description),
          static_cast<int>(device_->GetFeatureLevel()));
    }
    return true;
  }

  HRESULT CreateSwapChainWith(IDXGIFactory2* factory, DXGI_SCALING scaling,
                              DXGI_SWAP_EFFECT effect) {
    DXGI_SWAP_CHAIN_DESC1 description{};  // Without a size, it takes the window's.
    description.Format = kFormat;
    description.SampleDesc.Count = 1;
    description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // The flip model needs at least two buffers and no multisampling.
    description.BufferCount = 2;
    description.Scaling = scaling;
    description.SwapEffect = effect;
    return factory->CreateSwapChainForHwnd(device_.Get(), hwnd_, &description, nullptr, nullptr,
                                           &swap_chain_);
  }

  bool CreateSwapChain() {
    HRESULT result = E_FAIL;
    ComPtr<IDXGIFactory2> factory;
    // The chain must come from the factory that the device belongs to, which is reached through
    // its adapter.
    if (const auto adapter = Adapter();
        adapter && SUCCEEDED(adapter->GetParent(IID_PPV_ARGS(&factory)))) {
      result = CreateSwapChainWith(factory.Get(), DXGI_SCALING_NONE, DXGI_SWAP_EFFECT_FLIP_DISCARD);
      if (FAILED(result)) {
        // Flip-discard needs Windows 10, so older systems get the sequential flip model instead.
        result = CreateSwapChainWith(factory.Get(), DXGI_SCALING_STRETCH,
                                     DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
      }
      factory->MakeWindowAssociation(hwnd_, DXGI_MWA_NO_ALT_ENTER);  // The key is the program's.
    }
    if (FAILED(result)) {
      Log("no swap chain (0x{:08X})", Code(result));
      return false;
    }
    CreateBackBufferView();
    return true;
  }

  void CreateBackBufferView() {
    ComPtr<ID3D11Texture2D> buffer;
    // If this fails, back_buffer_ stays empty and ClearBackBuffer does nothing. In Direct3D 11,
    // buffer 0 is the one to draw into after each Present, so one view is enough.
    if (SUCCEEDED(swap_chain_->GetBuffer(0, IID_PPV_ARGS(&buffer)))) {
      device_->CreateRenderTargetView(buffer.Get(), nullptr, &back_buffer_);
    }
  }

  void ClearBackBuffer(ImU32 color) {
    if (!back_buffer_) return;
    const ImVec4 rgba = ImGui::ColorConvertU32ToFloat4(color);
    const float channels[] = {rgba.x, rgba.y, rgba.z, rgba.w};
    // Bound for every frame, because a flip-model Present unbinds the target.
    context_->OMSetRenderTargets(1, back_buffer_.GetAddressOf(), nullptr);
    context_->ClearRenderTargetView(back_buffer_.Get(), channels);
  }

  void WatchPresentTime(Milliseconds took, Clock::time_point now) {
    // A Present of 600 ms causes a remake, and another one 3 s later does not, as 5 s must pass
    // first. Both still count as slow below.
    if (took >= kStuckPresent && now - last_remake_ > kRemakeInterval) {
      last_remake_ = now;
      RemakeSwapChain(fmt::format("a Present took {:.0f} ms", took.count()));
    }
    if (took <= kSlowPresent) return;

    ++slow_presents_;
    longest_present_ = std::max(longest_present_, took);
    // Slow Presents inside the interval are counted without a line. After 300 ms and 120 ms went
    // by that way, one of 150 ms once the interval is over logs 3 slow ones, the longest 300 ms.
    if (now - last_slow_line_ <= kSlowPresentLineInterval) return;
    Log("Present took {:.0f} ms ({} over {} ms since the last line, the longest {:.0f} ms)",
        took.count(), slow_presents_, kSlowPresent.count(), longest_present_.count());
    last_slow_line_ = now;
    slow_presents_ = 0;
    longest_present_ = {};
  }

  void LogChangedResult(HRESULT result) {
    // Logs a change, not a state: a failure that repeats every frame gives one line, and the
    // return to S_OK another.
    if (std::exchange(last_result_, result) == result) return;
    if (result == DXGI_ERROR_DEVICE_REMOVED || result == DXGI_ERROR_DEVICE_RESET) {
      Log("Present 0x{:08X}, the device is lost (reason 0x{:08X})", Code(result),
          Code(device_->GetDeviceRemovedReason()));
    } else {
      Log("Present 0x{:08X}", Code(result));
    }
  }

  SDL_Window* window_;
  HWND hwnd_;
  LogFunction log_;
  bool attached_ = false;

  // Members are destroyed from the bottom up, so the views and the chain go before the context and
  // device.
  ComPtr<ID3D11Device> device_;
  ComPtr<ID3D11DeviceContext> context_;
  ComPtr<IDXGISwapChain1> swap_chain_;
  ComPtr<ID3D11RenderTargetView> back_buffer_;
  // Views given back by ReleaseTexture, kept until the next frame has been drawn.
  std::vector<ComPtr<ID3D11ShaderResourceView>> released_;

  Clock::time_point last_remake_;
  Clock::time_point last_slow_line_;
  int slow_presents_ = 0;
  Milliseconds longest_present_{};
  HRESULT last_result_ = S_OK;
};

}  // namespace

std::unique_ptr<UiRenderer> UiRenderer::Create(SDL_Window* window, LogFunction log) {
  auto renderer = std::make_unique<D3D11UiRenderer>(window, log);
  if (!renderer->Start()) return nullptr;
  return renderer;
}

}  // namespace platform
