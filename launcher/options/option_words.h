// The words that the options file uses for enumerations, shared by its reader and its writer.

#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "launcher/options/launcher_options.h"

namespace launcher {

// One word for each value of `Enum`, in its order.
template <typename Enum, size_t kCount>
struct OptionWords {
  std::array<std::string_view, kCount> words;

  std::string_view operator[](Enum value) const { return words[static_cast<size_t>(value)]; }

  std::optional<Enum> Find(std::string_view word) const {
    const auto found = std::ranges::find(words, word);
    if (found == words.end()) return std::nullopt;
    return static_cast<Enum>(found - words.begin());
  }
};

inline constexpr OptionWords<AudioChannels, 3> kAudioChannelWords = {{"auto", "stereo", "mono"}};
inline constexpr OptionWords<Antialiasing, 3> kAntialiasingWords = {{"smaa", "fxaa", "off"}};
inline constexpr OptionWords<AmbientOcclusion, 5> kAmbientOcclusionWords = {
    {"off", "low", "medium", "high", "ultra"}};
inline constexpr OptionWords<UpscalingQuality, 6> kQualityWords = {
    {"native", "ultra_quality", "quality", "balanced", "performance", "ultra_performance"}};

// The temporal upscalers are antialiasing modes to the renderer: one of these prefixes followed by
// a quality, or kDlaaWord for DLSS at the native size. Its scaling filter is then bilinear.
inline constexpr OptionWords<Scaling, 5> kScalingWords = {
    {"bilinear", "fsr", "nis", "bilinear", "bilinear"}};
inline constexpr std::string_view kFsr3Prefix = "fsr_";
inline constexpr std::string_view kDlssPrefix = "dlss_";
inline constexpr std::string_view kDlaaWord = "dlaa";

// The game reads the keybinds of the instrument that the keyboard plays from the bare keys; the
// launcher keeps the two sets under these prefixes.
inline constexpr std::string_view kGuitarKeybindPrefix = "launcher_guitar_";
inline constexpr std::string_view kDrumKeybindPrefix = "launcher_drums_";

}  // namespace launcher
