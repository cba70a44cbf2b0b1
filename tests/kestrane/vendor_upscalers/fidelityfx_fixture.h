// A device, and the FidelityFX double that lies beside the tests under the library's own name.
#pragma once

#include <gtest/gtest.h>

#include "kestrane/src/vendor_upscalers/fidelityfx_library.h"
#include "platform/paths.h"
#include "tests/doubles/fidelityfx/state.h"
#include "tests/support/gpu/drawing_test.h"

namespace test {

class FidelityFxTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    ASSERT_TRUE(state_) << "no double at " << platform::Utf8FromPath(kDoubleFile);
    state_->Reset();
  }

  // Storage, so that the library can write it, and sampled.
  Ref<kestrane::gpu::Texture> MakeOutput(kestrane::gpu::Format format, uint32_t width,
                                         uint32_t height) {
    using kestrane::gpu::Usage;
    return render_device().CreateTexture({.format = format,
                                          .width = width,
                                          .height = height,
                                          .usage = Usage::kStorage | Usage::kSampled});
  }

  const platform::Path kDoubleFile =
      platform::ExecutableFolder() / platform::LibraryFileName(kestrane::kFidelityFxLibrary);
  const platform::Library double_library_ = platform::Library::Load(kDoubleFile);
  FidelityFxState* const state_ = [this] {
    const auto find = double_library_.Find<FidelityFxDoubleState>("FidelityFxDoubleState");
    return find ? find() : nullptr;
  }();
};

}  // namespace test
