// What a test sets and sees in the double of the FidelityFX API library. It keeps a copy of the
// latest description of each type it was given, and "upscales" and "generates" by a nearest-texel
// blit of the colour into the output, recorded with the device functions it was handed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrane/src/vendor_upscalers/fidelityfx_api.h"

namespace test {

struct FidelityFxState {
  // One line for each call: "create 0x10000", "destroy", "configure 0x1", "query 0x6",
  // "dispatch 0x10001".
  std::vector<std::string> calls;

  // What the calls answer.
  kestrane::ffx::ReturnCode create_result = kestrane::ffx::kOk;
  kestrane::ffx::ReturnCode dispatch_result = kestrane::ffx::kOk;
  // Of frame generation's two dispatches alone, when dispatch_result is kOk.
  kestrane::ffx::ReturnCode prepare_result = kestrane::ffx::kOk;
  kestrane::ffx::ReturnCode generate_result = kestrane::ffx::kOk;
  const char* version_name = "3.1.4 double";
  // Each dispatch sends this many messages of this type and text through the context's callback.
  uint32_t messages_per_dispatch = 0;
  uint32_t message_type = 1;
  std::u16string message;

  kestrane::ffx::BackendVulkanDesc backend{};
  kestrane::ffx::UpscaleCreateDesc upscale_create{};
  kestrane::ffx::UpscaleDispatchDesc upscale_dispatch{};
  kestrane::ffx::FrameGenerationCreateDesc frame_generation_create{};
  kestrane::ffx::GlobalDebugDesc global_debug{};
  kestrane::ffx::FrameGenerationConfigureDesc frame_generation_configure{};
  kestrane::ffx::FrameGenerationPrepareDesc frame_generation_prepare{};
  kestrane::ffx::FrameGenerationDispatchDesc frame_generation_dispatch{};

  void Reset() { *this = {}; }
};

using FidelityFxDoubleState = FidelityFxState*();

}  // namespace test
