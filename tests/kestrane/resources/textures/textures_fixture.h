/*
 * Runs the guest texture cache for tests, standing in for the frame loop and the draws that would
 * drive it. A test stores texels in guest memory, binds a texture description through the
 * registers and reads the host texture back. Frames move on only when BeginFrame is called, so a
 * test decides when work tied to them happens.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <span>

#include "kestrane/src/resources/resolved_textures.h"
#include "kestrane/src/resources/textures/guest_textures.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/kestrane/resources/resources_fixture.h"
#include "tests/support/texture_fetch.h"

namespace kestrane {

namespace xenos = qor::graphics::xenos;
using test::GuestTexture;
using enum xenos::TextureFormat;

// The texture cache on a real device and real guest memory.
class TexturesTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    // A failed ASSERT returns from the base SetUp alone, so without this check the cache would
    // start without a device.
    if (HasFatalFailure()) return;
    qor::graphics::RefreshCvarCache();
    StartTextures();
  }

  void StartTextures() {
    textures_ = std::make_unique<GuestTextures>(*registers_, *guest_memory_, resolved_,
                                                render_device(), queue());
    ASSERT_TRUE(textures_->Initialize());
    BeginFrame();
  }

  // The GPU has finished every earlier frame.
  void BeginFrame() {
    ++frame_;
    textures_->BeginFrame(frame_, frame_ - 1);
  }

  void StoreBytes(uint32_t address, std::span<const uint8_t> bytes) {
    std::ranges::copy(bytes, memory_->TranslateVirtual(qor::guest::kPhysicalWindow + address));
  }

  // As a draw does it, through slot 0.
  gpu::TextureView* Bind(const GuestTexture& texture, bool want_signed = false) {
    // The cache finds the texture through the registers, so the fetch constant is written before
    // the request. The 1 is a mask with the bit of slot 0.
    registers_->SetFetchConstant(0, texture.FetchConstant());
    textures_->RequestTextures(1);
    bool mismatch = false;
    return textures_->TextureForBinding(0, texture.dimension, want_signed, mismatch);
  }

  Bytes Read(gpu::TextureView* view, const gpu::TextureRegion& region = {}) {
    // Submits the queued uploads first, so that the copy sees them. A null view gives no bytes.
    queue().Flush();
    return view ? context().ReadTexture(view->texture(), region) : Bytes{};
  }

  // The cache is built on the registers and resolved_, so it is declared after them and destroyed
  // first.
  std::unique_ptr<qor::graphics::RegisterFile> registers_ =
      std::make_unique<qor::graphics::RegisterFile>();
  ResolvedTextures resolved_;
  std::unique_ptr<GuestTextures> textures_;
  uint64_t frame_ = 0;
};

}  // namespace kestrane
