#include "kestrane/src/renderer/post_processing.h"

#include <array>
#include <string>
#include <string_view>

#include "kestrane/src/device/options.h"
#include "qor/logging.h"

namespace kestrane::renderer {
namespace {

constexpr char kWindowLabel[] = "to the window";

// The words of kestrane_antialiasing that ask for a temporal upscaler, and who provides it.
struct UpscalerWord {
  std::string_view word;
  std::string_view provider;
};
constexpr std::array<UpscalerWord, 10> kUpscalerWords = {{
    {"dlaa", "DLSS"},
    {"dlss_quality", "DLSS"},
    {"dlss_balanced", "DLSS"},
    {"dlss_performance", "DLSS"},
    {"dlss_ultra_performance", "DLSS"},
    {"fsr_native", "FSR 3.1"},
    {"fsr_quality", "FSR 3.1"},
    {"fsr_balanced", "FSR 3.1"},
    {"fsr_performance", "FSR 3.1"},
    {"fsr_ultra_performance", "FSR 3.1"},
}};

// This build has no temporal upscaler: its words fall back to SMAA.
std::string ModeWithoutUpscaler(std::string mode) {
  for (const UpscalerWord& upscaler : kUpscalerWords) {
    if (mode != upscaler.word) continue;
    QOR_LOG_INFO("[kestrane] antialiasing: {} not available, SMAA instead", upscaler.provider);
    return "smaa";
  }
  return mode;
}

void PrepareAntialiasing(Core& core) {
  Antialiasing::Mode mode =
      Antialiasing::ParseMode(ModeWithoutUpscaler(cvars::kestrane_antialiasing()));
  if (mode != Antialiasing::kOff && core.profile.scene_resolve == 0) {
    QOR_LOG_INFO("[kestrane] antialiasing: off, the game's profile names no scene resolve");
    mode = Antialiasing::kOff;
  }
  static_cast<void>(core.scene_antialiasing.Initialize(core.device->render_device(), mode));
}

void PrepareWindowScaling(Core& core) {
  const Scaling::Filter filter = Scaling::ParseFilter(cvars::kestrane_scaling());
  static_cast<void>(core.window_scaling.Initialize(core.device->render_device(), filter,
                                                   cvars::kestrane_sharpness(), kWindowLabel));
}

}  // namespace

void PreparePostProcessing(Core& core) {
  PrepareAntialiasing(core);
  PrepareWindowScaling(core);
}

}  // namespace kestrane::renderer
