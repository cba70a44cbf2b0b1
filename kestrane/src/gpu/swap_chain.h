// A window's images (Device::CreateSwapChain). Used by the thread that has the context.
#pragma once

#include <cstdint>
#include <span>

#include "kestrane/src/gpu/enums.h"
#include "kestrane/src/gpu/texture.h"
#include "platform/native_window.h"

namespace kestrane::gpu {

enum class PresentMode : uint8_t { kFifo, kMailbox, kImmediate };

// Three images where the surface allows, remade whenever the driver says they are out of date.
class SwapChain {
 public:
  virtual ~SwapChain() = default;

  // These two may be read from any thread.
  virtual uint32_t width() const = 0;
  virtual uint32_t height() const = 0;
  // RGBA8, or BGRA8 where the surface has only that. It never changes.
  virtual Format format() const = 0;
  virtual PresentMode present_mode() const = 0;

  // The target view of the image that the next Present shows, good until then. Null while the
  // window can show nothing; the context ignores work on a null target.
  virtual TextureView* BackBuffer() = 0;
  // Shows the back buffer, and finishes the context's frame.
  virtual void Present() = 0;

  // The size counts only where the window system does not dictate one.
  virtual void Resize(uint32_t width, uint32_t height) = 0;
  // From the next frame on, the first of `preferred` that the surface has, else FIFO. An empty
  // list, as at first, stands for mailbox, then immediate.
  virtual void SetPresentModes(std::span<const PresentMode> preferred) = 0;
};

}  // namespace kestrane::gpu
